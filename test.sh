#!/usr/bin/env bash
# Installs what is missing, builds everything into build/ and runs every test headless.
#   ./test.sh --windows          the same for the Windows build: cross-built into build-win/ and run
#                                under Wine on a private X server and prefix (tests/wine/session.sh)
#   ./test.sh --sanitize         every test built with the address and undefined-behaviour
#                                sanitizers, in build-sanitize/
#   ./test.sh --sanitize=thread  every test built with ThreadSanitizer (clang), in build-tsan/; the
#                                suites whose code runs threads of their own are run (label
#                                "threads"), with the suppressions in tests/tsan.supp, except those
#                                that start programs (label "processes", see tests/CMakeLists.txt)
# The build folders and their settings are the configure presets of CMakePresets.json. Other
# arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "--windows" ]; then
  shift
  scripts/windows-deps.sh build package test
  LG_WINDOWS_SDK="$(scripts/windows-sdk.sh)"
  export LG_WINDOWS_SDK
  cmake --preset windows >/dev/null
  cmake --build --preset windows
  session="$PWD/build-win/wine-session"
  runner="$PWD/tests/wine/session.sh"
  trap '"$runner" stop "$session"' EXIT
  "$runner" start "$session" "$LG_WINDOWS_SDK"
  # shellcheck disable=SC1091
  . "$session/env"
  (cd build-win && ctest --output-on-failure "$@")
  # The zip and the installer as a user gets them, each on a fresh prefix: the zip in an empty
  # folder, a click and a close on COM1; the installer installed, started, closed and uninstalled.
  if [ $# -eq 0 ]; then
    "$runner" stop "$session"
    (cd build-win && cpack -G "ZIP;NSIS" >/dev/null)
    package="build-win/LgRemote-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win/CMakeCache.txt)-win64"
    tests/wine/smoke-zip.sh "$package.zip" "$LG_WINDOWS_SDK" build-win/smoke
    tests/wine/smoke-installer.sh "$package.exe" "$LG_WINDOWS_SDK" build-win/smoke-installer
  fi
  exit
fi
if [ "${1:-}" = "--sanitize=thread" ]; then
  shift
  scripts/deps.sh clang
  cmake --preset thread >/dev/null
  cmake --build --preset thread
  cd build-tsan
  # Qt itself is not built with the sanitizer: what it hands over between threads inside itself is
  # invisible to it, and tests/tsan.supp says where, each entry with its reason.
  TSAN_OPTIONS="suppressions=$PWD/../tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1" \
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -L threads -LE processes "$@"
  exit
fi
scripts/deps.sh
if [ "${1:-}" = "--sanitize" ]; then
  shift
  cmake --preset sanitize >/dev/null
  cmake --build --preset sanitize
  cd build-sanitize
  # Leaks are not looked for: the font configuration and Qt keep caches for the life of the process.
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure "$@"
  exit
fi
cmake --preset linux >/dev/null
cmake --build --preset linux
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure "$@"
