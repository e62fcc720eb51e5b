#!/usr/bin/env bash
# Installs the Debian packages that the Windows build needs, and only those that are missing.
#   build   cross-compiling against the SDK (scripts/windows-sdk.sh)
#   source  building the SDK itself from Debian's source packages
#   package making the installer
#   test    running the Windows build under Wine on a private X server (./test.sh --windows)
#   smoke   the zip's and the installer's checks as a user meets them (tests/wine/smoke-*.sh)
#   bench   the benchmarks that run the Windows build (bench/close/wine-close.sh)
set -euo pipefail

packages=()
for what in "${@:-build}"; do
  case "$what" in
    build) packages+=(
      g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools cmake ninja-build xz-utils
      libjpeg62-turbo   # its copyright file goes into the third-party notices, with Qt's and mingw's
    ) ;;
    package) packages+=(nsis) ;; # the installer (cpack -G NSIS)
    source) packages+=(dpkg-dev patch perl python3) ;;
    test) packages+=(
      wine wine64       # the Windows loader and server, and the wine command
      xvfb xauth        # a private X server for the windows platform plugin
      g++               # the native pseudo-terminal broker that the Windows tests use
      procps            # pgrep for the runner's own wineserver check
      icoutils          # wrestool and icotool read the programs' resources back
      python3           # and reads their version information
    ) ;;
    smoke) packages+=(x11-apps xdotool imagemagick zip unzip binutils-mingw-w64-x86-64) ;;
    bench) packages+=(openbox unzip) ;; # a close timed as on a desktop, which has a window manager
    *) echo "windows-deps.sh: unknown set '$what' (build, source, package, test, smoke, bench)" >&2; exit 2 ;;
  esac
done

exec "$(dirname "$0")/install-packages.sh" "${packages[@]}"
