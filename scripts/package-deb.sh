#!/usr/bin/env bash
# Builds the Debian package into build-deb/ (the "deb" preset): lg-remote_<version>_<arch>.deb.
#   scripts/package-deb.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh   # dpkg-dev among them, for dpkg-shlibdeps
cmake --preset deb >/dev/null
cmake --build --preset deb
cd build-deb
cpack -G DEB
ls -1 "$PWD"/*.deb
