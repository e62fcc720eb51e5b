#!/usr/bin/env bash
# The serial frame benchmark on the Linux build and on the Windows build under Wine, in one run.
#   bench/serialframe/run.sh [frames=200]
# Builds into build/ and build-win/ (as ./test.sh and ./test.sh --windows do) and prints both medians
# and their ratio.
set -euo pipefail
cd "$(dirname "$0")/../.."
frames="${1:-200}"
scripts/deps.sh
scripts/windows-deps.sh build test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target bench_serialframe
sdk="$(scripts/windows-sdk.sh)"
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw64.cmake -DLG_WINDOWS_SDK="$sdk" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLG_BUILD_BENCH=ON \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/tests/wine/wine-test.sh" >/dev/null
cmake --build build-win -j2 --target bench_serialframe

linux="$(build/bench/bench_serialframe "$frames")"
session="$PWD/build-win/bench-session"
trap 'tests/wine/session.sh stop "$session"' EXIT
tests/wine/session.sh start "$session" "$sdk"
# shellcheck disable=SC1091
. "$session/env"
tests/wine/session.sh check
report="$session/logs/serialframe.txt"
wine build-win/bench/bench_serialframe.exe "$frames" "Z:${report//\//\\}" >/dev/null 2>&1 </dev/null
windows="$(cat "$report")"
echo "Linux:        $linux"
echo "Windows/Wine: $windows"
l="$(sed -n 's/.*first byte median \([0-9.]*\) ms.*/\1/p' <<<"$linux")"
w="$(sed -n 's/.*first byte median \([0-9.]*\) ms.*/\1/p' <<<"$windows")"
awk -v l="$l" -v w="$w" 'BEGIN { printf "first byte, Wine / Linux: %.1f\n", w / l }'
