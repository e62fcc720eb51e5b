#!/usr/bin/env bash
# The click benchmark on the Linux build and on the Windows build under Wine, in one run.
#   bench/click/run.sh [clicks=200]
# Builds into build/ and build-win/ (as ./test.sh and ./test.sh --windows do), runs the Linux build
# and then the Windows build in a private Wine session (tests/wine/session.sh), both offscreen, and
# prints both medians and their ratio.
set -euo pipefail
cd "$(dirname "$0")/../.."
clicks="${1:-200}"
. bench/bothbuilds.sh
build_both bench_click
# The benchmark exits with 3 when its median misses its goal; the figures are wanted all the same.
linux="$(QT_QPA_PLATFORM=offscreen build/bench/bench_click "$clicks" || true)"
# Wine passes no QT_* variable on: the program picks a platform that draws into memory itself.
run_under_wine bench_click click.txt "$clicks"
echo "Linux:"
echo "$linux"
echo "Windows/Wine:"
echo "$windows"
# The first median is the click's (the keyboard key's follows it).
l="$(sed -n 's/.*median \([0-9.]*\) ms.*/\1/p' <<<"$linux" | head -n 1)"
w="$(sed -n 's/.*median \([0-9.]*\) ms.*/\1/p' <<<"$windows" | head -n 1)"
awk -v l="$l" -v w="$w" 'BEGIN { printf "click -> first byte median, Wine / Linux: %.1f\n", w / l }'
