#!/usr/bin/env bash
# Start-up and peak memory of lg-remote against a minimal Qt Widgets window, on a private Xvfb.
#   bench/startup/run.sh [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-21}
command -v Xvfb >/dev/null || { apt-get update -qq && apt-get install -y -qq xvfb; }
cmake -S "$root" -B "$root/build" -G Ninja -DLG_BUILD_BENCH=ON >/dev/null
cmake --build "$root/build" --target lg-remote bench_minimal_window bench_startup >/dev/null

# The program runs from a private folder with its own Tv.ini, so no real serial port is opened
# and the user's settings are not touched.
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
cp "$root/build/bin/lg-remote" "$work/"
printf '[RC]\r\nCB1=/dev/nonexistent\r\n' > "$work/Tv.ini"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
DISPLAY=$display "$root/build/bench/bench_startup" "$runs" "$work/lg-remote" "$root/build/bench/bench_minimal_window"
