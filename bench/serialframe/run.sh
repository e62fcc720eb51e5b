#!/usr/bin/env bash
# The serial frame benchmark on the Linux build and on the Windows build under Wine, in one run.
#   bench/serialframe/run.sh [frames=200]
# Builds into build/ and build-win/ (as ./test.sh and ./test.sh --windows do) and prints both medians
# and their ratio.
set -euo pipefail
cd "$(dirname "$0")/../.."
frames="${1:-200}"
. bench/bothbuilds.sh
build_both bench_serialframe
linux="$(build/bench/bench_serialframe "$frames")"
run_under_wine bench_serialframe serialframe.txt "$frames"
echo "Linux:        $linux"
echo "Windows/Wine: $windows"
l="$(sed -n 's/.*first byte median \([0-9.]*\) ms.*/\1/p' <<<"$linux")"
w="$(sed -n 's/.*first byte median \([0-9.]*\) ms.*/\1/p' <<<"$windows")"
awk -v l="$l" -v w="$w" 'BEGIN { printf "first byte, Wine / Linux: %.1f\n", w / l }'
