#!/usr/bin/env bash
# Builds the Debian package with the distribution's own tools, as a Debian maintainer would
# (dpkg-buildpackage -us -uc -b over debian/: debhelper, the CMake build, dpkg-buildflags):
#   scripts/package-deb.sh [folder]          (default: build-deb)
# gives <folder>/lg-remote_<version>_<arch>.deb and its debug symbols (lg-remote-dbgsym_*.deb).
#
# The build writes into debian/, so it runs on a copy of the sources in <folder>/src; the copy's
# build folder (obj-*) is kept from one run to the next, so only what changed is compiled again.
# The test suite is left to ./test.sh; DEB_BUILD_OPTIONS= scripts/package-deb.sh runs it inside the
# package build as well.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build-deb}")
"$root/scripts/deps.sh"   # debhelper, dpkg-dev and the build dependencies among them

src="$out/src"
mkdir -p "$src"
find "$src" -mindepth 1 -maxdepth 1 ! -name 'obj-*' -exec rm -rf {} +
# The sources as they are, without build folders (the output folder among them, wherever it is) or
# what an earlier package build in the source tree itself left in debian/.
excludes=(--exclude-vcs --exclude='./build*' --exclude='./obj-*' --exclude=./.cache
          --exclude=./debian/lg-remote --exclude=./debian/lg-remote-dbgsym --exclude=./debian/.debhelper
          --exclude=./debian/files --exclude='./debian/*.substvars' --exclude=./debian/debhelper-build-stamp
          --exclude='./debian/*.debhelper.log' --exclude=./debian/tmp)
relative=$(realpath -m --relative-to="$root" "$out")
case "$relative" in ..*) ;; *) excludes+=(--exclude="./$relative") ;; esac
tar -C "$root" "${excludes[@]}" -cf - . | tar -C "$src" -xf -

rm -f "$out"/lg-remote*.deb "$out"/lg-remote_*.buildinfo "$out"/lg-remote_*.changes
(cd "$src" && DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS-nocheck}" dpkg-buildpackage -us -uc -b --no-pre-clean)
ls -1 "$out"/lg-remote*.deb
