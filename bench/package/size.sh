#!/usr/bin/env bash
# The Windows packages' sizes as a user downloads and unpacks them: the zip, its unpacked folder and
# the installer, and each file of the folder, largest first.
#   bench/package/size.sh [build-win]
# Reads the packages that `./test.sh --windows` (or `cpack -G "ZIP;NSIS"` in build-win/) made; a
# build folder of another tree (a build of main, say) is measured the same way.
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../../build-win}" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
zip="$build/LgRemote-$version-win64.zip"
installer="$build/LgRemote-$version-win64.exe"
[ -f "$zip" ] || { echo "no $zip: make it with ./test.sh --windows or cpack -G ZIP in $build" >&2; exit 1; }
mb() { awk -v b="$1" 'BEGIN { printf "%.2f MB", b / 1000000 }'; }
unpacked=$(unzip -l "$zip" | tail -n 1 | awk '{print $1}')
echo "zip:       $(mb "$(stat -c %s "$zip")")  ($(stat -c %s "$zip") bytes)"
echo "unpacked:  $(mb "$unpacked")"
[ -f "$installer" ] && echo "installer: $(mb "$(stat -c %s "$installer")")  ($(stat -c %s "$installer") bytes)"
echo "files, largest first (unpacked, in the zip):"
unzip -v "$zip" | awk 'NR > 3 && $1 ~ /^[0-9]+$/ && $8 ~ /\// && $8 !~ /\/$/ { printf "  %10d %10d  %s\n", $1, $3, $8 }' | sort -rn | head -n 20
