#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, and only those that are missing.
#   scripts/deps.sh          building and testing with the system's compiler
#   scripts/deps.sh clang    and clang with its sanitizer and fuzzer runtimes, for the thread
#                            sanitizer's run (./test.sh --sanitize=thread) and scripts/fuzz.sh
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libgl-dev libjpeg-dev libfontconfig-dev
  libxcb1-dev         # the start-up benchmark watches the X server for the first window
  fonts-dejavu-core   # text needs at least one font, also on the headless test platform
  dbus-daemon         # a private bus for the power-off backend's test
  dpkg-dev debhelper  # the Debian package (scripts/package-deb.sh, and its test)
  lintian             # the package test's checks of the built package
  desktop-file-utils appstream man-db   # checks of the desktop entry, the metainfo, the manual page
)

for what in "$@"; do
  case "$what" in
    clang) packages+=(clang libclang-rt-14-dev) ;;
    *) echo "deps.sh: unknown set '$what' (clang)" >&2; exit 2 ;;
  esac
done

exec "$(dirname "$0")/install-packages.sh" "${packages[@]}"
