#!/usr/bin/env bash
# What Explorer reads from a Windows program file, read back with icoutils' wrestool: the icon in
# every size from 16 to 256 pixels, the version information filled from the project's version, and
# the manifest (common controls 6, asInvoker, Windows 10/11, per-monitor DPI awareness v2).
#   check-windows-resources.sh <version> <program.exe> <file description> [<program.exe> <description>]...
set -euo pipefail
version=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The strings of a version resource as "key=value" lines: the resource is a tree of blocks, each
# a length, a value length, a type, a UTF-16 key and its value, aligned to four bytes.
version_strings() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
def block(at):
    """The block at `at`: its end, its key, where its value starts and the value's length."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    return at + length, key, value_at, value_length, kind
def children(at, end):
    while at < end:
        child = block(at)
        yield child
        at = (child[0] + 3) & ~3
# VS_VERSION_INFO: the fixed part as its value, then StringFileInfo (tables of strings, each
# string's value length in characters) and VarFileInfo.
end, _, value_at, value_length, _ = block(0)
for info_end, info, info_value, _, _ in children((value_at + value_length + 3) & ~3, end):
    if info != "StringFileInfo":
        continue
    for table_end, _, table_value, _, _ in children(info_value, info_end):
        for _, key, at, length, _ in children(table_value, table_end):
            print(key + "=" + data[at:at + 2 * length].decode("utf-16-le").rstrip("\0"))
PY
}
version_value() {
  version_strings "$1" | sed -n "s/^$2=//p"
}

check() {
  local exe=$1 description=$2 name
  name=$(basename "$exe")
  [ -f "$exe" ] || fail "$exe is missing"
  local list
  list=$(wrestool -l "$exe") || fail "$name: wrestool cannot read its resources"

  # The icon: one group, the six sizes of the Linux icons.
  grep -q -- '--type=14 ' <<<"$list" || fail "$name has no icon"
  wrestool -x --type=14 "$exe" >"$work/icon.ico"
  local sizes
  sizes=$(icotool -l "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\).*/\1x\2/p' | sort -n | paste -sd' ')
  [ "$sizes" = "16x16 32x32 48x48 64x64 128x128 256x256" ] || fail "$name's icon has the sizes $sizes"

  # The version information: the fixed part (major.minor.patch.0) and the strings Properties shows.
  grep -q -- '--type=16 ' <<<"$list" || fail "$name has no version information"
  wrestool -x --raw --type=16 "$exe" >"$work/version.bin"
  local hex fixed major minor patch expected
  hex=$(od -An -v -tx1 "$work/version.bin" | tr -d ' \n')
  # VS_FIXEDFILEINFO: the signature FEEF04BD, its structure version, then the file version as two
  # little-endian words: (major << 16 | minor), (patch << 16 | 0).
  fixed=${hex#*bd04effe}
  [ "$fixed" != "$hex" ] || fail "$name: no fixed version information"
  le16() { echo $((16#${1:2:2}${1:0:2})); }
  minor=$(le16 "${fixed:8:4}"); major=$(le16 "${fixed:12:4}"); patch=$(le16 "${fixed:20:4}")
  [ "$major.$minor.$patch" = "$version" ] || fail "$name's file version is $major.$minor.$patch, the project's $version"
  for pair in "ProductVersion=$version" "FileVersion=$version" "ProductName=LG remote" \
              "FileDescription=$description" "OriginalFilename=$name" "InternalName=${name%.exe}"; do
    expected=${pair#*=}
    [ "$(version_value "$work/version.bin" "${pair%%=*}")" = "$expected" ] \
      || fail "$name: ${pair%%=*} is '$(version_value "$work/version.bin" "${pair%%=*}")', not '$expected'"
  done
  for key in CompanyName LegalCopyright Comments; do
    [ -n "$(version_value "$work/version.bin" "$key")" ] || fail "$name: no $key"
  done
  version_value "$work/version.bin" LegalCopyright | grep -q 'Copyright' || fail "$name: LegalCopyright names no copyright"
  version_value "$work/version.bin" Comments | grep -q 'MIT License' || fail "$name: the comments name no licence"

  # The manifest, resource 1 of type 24: what the loader applies before the program runs.
  grep -q -- '--type=24 --name=1 ' <<<"$list" || fail "$name has no manifest"
  wrestool -x --raw --type=24 --name=1 "$exe" >"$work/manifest.xml"
  local manifest
  manifest=$(tr -d '\r\n' <"$work/manifest.xml" | tr -s ' \t' '  ')
  for needle in 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
                'requestedExecutionLevel level="asInvoker"' \
                'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' \
                '>PerMonitorV2</dpiAwareness>' '>true/pm</dpiAware>'; do
    grep -qF "$needle" <<<"$manifest" || fail "$name's manifest lacks $needle"
  done
  if command -v xmllint >/dev/null; then
    xmllint --noout "$work/manifest.xml" || fail "$name's manifest is no well-formed XML"
  fi
  echo "PASS: $name: icon $sizes; version $version, '$description'; manifest"
}

[ $# -ge 2 ] || fail "usage: check-windows-resources.sh <version> <program.exe> <description>..."
while [ $# -ge 2 ]; do
  check "$1" "$2"
  shift 2
done
