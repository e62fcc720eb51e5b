#!/usr/bin/env bash
# The Debian package of this build: made with cpack into a folder of its own, then its file list and
# its dependency line checked. check-deb.sh <build folder>
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/lg-remote_*.deb)
fail() { echo "FAIL: $*"; exit 1; }

files=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for want in ./usr/bin/lg-remote ./usr/share/applications/lg-remote.desktop \
            ./usr/share/icons/hicolor/16x16/apps/lg-remote.png ./usr/share/icons/hicolor/32x32/apps/lg-remote.png; do
  grep -qx -- "$want" <<<"$files" || fail "$want is not in the package"
done
grep -qE '^\./usr/lib/(.*/)?lg-remote/liblg-relay\.so$' <<<"$files" || fail "the relay module is not in the package"
grep -qE '^\./usr/lib/(.*/)?lg-remote/liblg-window\.so$' <<<"$files" || fail "the window module is not in the package"
# Nothing outside /usr, nothing of the build or the tests.
if grep -vE '^\./usr(/|$)' <<<"$files"; then fail "files outside /usr"; fi
if grep -E 'tst_|bench_|Tv\.ini' <<<"$files"; then fail "files that do not belong in the package"; fi

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libfontconfig1; do
  grep -qxF -- "$lib" <<<"$names" || fail "no dependency on $lib"
done
# The remote picture is decoded with the distribution's own libjpeg.
if ! grep -q libjpeg <<<"$depends"; then fail "does not depend on the system's libjpeg"; fi
[ "$(dpkg-deb -f "$deb" Package)" = lg-remote ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture"
echo "PASS: $(basename "$deb"), $(wc -l <<<"$files") entries"
