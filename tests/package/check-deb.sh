#!/usr/bin/env bash
# The Debian package as scripts/package-deb.sh builds it (dpkg-buildpackage over debian/, into a
# folder of its own), then its file list, its dependency line and, where lintian is installed,
# lintian's verdict: no error, no warning, and no more informational tags than Debian's own serial
# terminal packages get (three).
#   check-deb.sh <output folder> <project version>
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$1
version=$2
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$out"
log="$out/package-build.log"
# The suite is what runs this test: not again inside the package build.
DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" "$root/scripts/package-deb.sh" "$out" >"$log" 2>&1 || { tail -n 40 "$log"; fail "the package build failed (all of it in $log)"; }
deb=$(ls "$out"/lg-remote_*.deb)

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
wanted=(./usr/bin/lg-remote
        ./usr/share/applications/org.lg_remote.LgRemote.desktop
        ./usr/share/metainfo/org.lg_remote.LgRemote.metainfo.xml
        ./usr/share/man/man1/lg-remote.1.gz
        ./usr/share/icons/hicolor/scalable/apps/lg-remote.svg
        ./usr/share/doc/lg-remote/copyright
        ./usr/share/doc/lg-remote/changelog.Debian.gz)
for size in 16 32 48 64 128 256; do
  wanted+=("./usr/share/icons/hicolor/${size}x${size}/apps/lg-remote.png")
done
for want in "${wanted[@]}"; do
  grep -qx -- "$want" <<<"$files" || fail "$want is not in the package"
done
for module in liblg-relay.so liblg-window.so; do
  grep -qE "^\./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/lg-remote/${module//./\\.}$" <<<"$files" ||
    fail "$module is not in the private module folder"
done
# Nothing outside /usr, nothing of the build or the tests, no settings file, the licence only once.
if grep -vE '^\./(usr(/|$)|$)' <<<"$files"; then fail "files outside /usr"; fi
if grep -E 'tst_|bench_|Tv\.ini|LICENSE' <<<"$files"; then fail "files that do not belong in the package"; fi

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
# The remote picture's decoder among them: the system's libjpeg, not a copy built in.
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libfontconfig1 libjpeg62-turbo; do
  grep -qxF -- "$lib" <<<"$names" || fail "no dependency on $lib"
done
[ "$(dpkg-deb -f "$deb" Package)" = lg-remote ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture"
case "$(dpkg-deb -f "$deb" Version)" in "$version"-*) ;; *) fail "version $(dpkg-deb -f "$deb" Version), not $version-<revision>" ;; esac

if command -v lintian >/dev/null; then
  report=$(lintian -I --pedantic "$deb" 2>/dev/null) || true
  [ -z "$report" ] || echo "$report"
  if grep -E '^[EW]: ' <<<"$report" >/dev/null; then fail "lintian reports errors or warnings"; fi
  informational=$(grep -E '^I: ' <<<"$report" | awk '{print $3}' | sort -u | grep -c . || true)
  [ "$informational" -le 3 ] || fail "$informational informational lintian tags, more than three"
  echo "lintian: no errors, no warnings, $informational informational tags"
else
  echo "lintian is not installed: the package's lintian check is skipped"
fi
echo "PASS: $(basename "$deb"), $(grep -c . <<<"$files") entries"
