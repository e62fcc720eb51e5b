#!/usr/bin/env bash
# The files a desktop and the package tools read: the desktop entry and the metainfo as their
# validators see them, the manual page as man renders it (no warning), and the version everywhere
# it has to be written out (the Debian changelog, the metainfo's newest release) equal to CMake's.
#   check-desktop-files.sh <source folder> <configured manual page> <project version>
set -euo pipefail
src=$1
manual=$2
version=$3
fail() { echo "FAIL: $*"; exit 1; }

# Hints (such as "TV" without the audio-video main category) are not faults.
out=$(desktop-file-validate "$src/assets/org.lg_remote.LgRemote.desktop" 2>&1) || fail "desktop entry: $out"
if grep -E ': (error|warning):' <<<"$out"; then fail "desktop entry"; fi
appstreamcli validate --no-net "$src/assets/org.lg_remote.LgRemote.metainfo.xml" || fail "metainfo"

warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$manual" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "manual page: $warnings"
grep -q "lg\\\\-remote $version" "$manual" || fail "the manual page does not name version $version"

changelog=$(sed -n '1s/^lg-remote (\([^)]*\)).*/\1/p' "$src/debian/changelog")
[ "${changelog%-*}" = "$version" ] || fail "debian/changelog is at $changelog, the project at $version"
release=$(grep -o '<release version="[^"]*"' "$src/assets/org.lg_remote.LgRemote.metainfo.xml" | head -n1 | cut -d'"' -f2)
[ "$release" = "$version" ] || fail "the metainfo's newest release is $release, the project is at $version"
echo "PASS: desktop entry, metainfo, manual page, version $version"
