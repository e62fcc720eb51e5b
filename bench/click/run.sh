#!/usr/bin/env bash
# The click benchmark on the Linux build and on the Windows build under Wine, in one run.
#   bench/click/run.sh [clicks=200]
# Builds into build/ and build-win/ (as ./test.sh and ./test.sh --windows do), runs the Linux build
# and then the Windows build in a private Wine session (tests/wine/session.sh), both offscreen, and
# prints both medians and their ratio.
set -euo pipefail
cd "$(dirname "$0")/../.."
clicks="${1:-200}"
scripts/deps.sh
scripts/windows-deps.sh build test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target bench_click
sdk="$(scripts/windows-sdk.sh)"
cmake --no-warn-unused-cli -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw64.cmake -DLG_WINDOWS_SDK="$sdk" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLG_BUILD_BENCH=ON \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/tests/wine/wine-test.sh" >/dev/null
cmake --build build-win -j2 --target bench_click

# The benchmark exits with 3 when its median misses its goal; the figures are wanted all the same.
linux="$(QT_QPA_PLATFORM=offscreen build/bench/bench_click "$clicks" || true)"
session="$PWD/build-win/bench-session"
trap 'tests/wine/session.sh stop "$session"' EXIT
tests/wine/session.sh start "$session" "$sdk"
# shellcheck disable=SC1091
. "$session/env"
tests/wine/session.sh check
report="$session/logs/click.txt"
# Wine passes no QT_* variable on: the program picks the offscreen platform itself.
wine build-win/bench/bench_click.exe "$clicks" "Z:${report//\//\\}" >/dev/null 2>&1 </dev/null || true
[ -s "$report" ] || { echo "the Windows build wrote no report" >&2; exit 1; }
windows="$(cat "$report")"
echo "Linux:"
echo "$linux"
echo "Windows/Wine:"
echo "$windows"
l="$(sed -n 's/.*median \([0-9.]*\) ms.*/\1/p' <<<"$linux")"
w="$(sed -n 's/.*median \([0-9.]*\) ms.*/\1/p' <<<"$windows")"
awk -v l="$l" -v w="$w" 'BEGIN { printf "click -> first byte median, Wine / Linux: %.1f\n", w / l }'
