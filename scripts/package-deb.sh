#!/usr/bin/env bash
# Builds the Debian package into build-deb/: lg-remote_<version>_<arch>.deb.
#   scripts/package-deb.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh   # dpkg-dev among them, for dpkg-shlibdeps
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DLG_BUILD_TESTS=OFF -DLG_BUILD_BENCH=OFF >/dev/null
cmake --build build-deb
cd build-deb
cpack -G DEB
ls -1 "$PWD"/*.deb
