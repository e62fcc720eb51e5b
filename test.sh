#!/usr/bin/env bash
# Installs what is missing, builds everything into build/ and runs every test headless.
#   ./test.sh --windows   the same for the Windows build: cross-built into build-win/ and run under
#                         Wine on a private X server and prefix (tests/wine/session.sh)
#   ./test.sh --sanitize  every test built with the address and undefined-behaviour sanitizers,
#                         in build-sanitize/
# Other arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "--windows" ]; then
  shift
  scripts/windows-deps.sh build test
  sdk="$(scripts/windows-sdk.sh)"
  cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw64.cmake -DLG_WINDOWS_SDK="$sdk" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLG_BUILD_BENCH=OFF \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/tests/wine/wine-test.sh" >/dev/null
  cmake --build build-win -j2
  session="$PWD/build-win/wine-session"
  runner="$PWD/tests/wine/session.sh"
  trap '"$runner" stop "$session"' EXIT
  "$runner" start "$session" "$sdk"
  # shellcheck disable=SC1091
  . "$session/env"
  (cd build-win && ctest --output-on-failure "$@")
  # The zip as a user gets it: a fresh prefix, an empty folder, a click and a close on COM1.
  if [ $# -eq 0 ]; then
    "$runner" stop "$session"
    (cd build-win && cpack -G ZIP >/dev/null)
    tests/wine/smoke-zip.sh "build-win/LgRemote-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win/CMakeCache.txt)-win64.zip" "$sdk" build-win/smoke
  fi
  exit
fi
scripts/deps.sh
if [ "${1:-}" = "--sanitize" ]; then
  shift
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLG_SANITIZE=address,undefined \
    -DLG_BUILD_BENCH=OFF >/dev/null
  cmake --build build-sanitize
  cd build-sanitize
  # Leaks are not looked for: the font configuration and Qt keep caches for the life of the process.
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure "$@"
  exit
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure "$@"
