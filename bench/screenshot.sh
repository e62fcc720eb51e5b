#!/bin/sh
# Screenshots of both tabs at first start, on a real X server (Xvfb), for comparing the window's
# look by eye: R.C. as it opens, then Setup after a click on its tab.
#
#   bench/screenshot.sh [build-dir] [out-dir]     (defaults: build, /tmp/lg-shots)
#   LG_SCALE=2 bench/screenshot.sh ...            the same at 200 % (QT_SCALE_FACTOR; 1.25, 1.5 too)
#
# Needs Xvfb, xdotool and ImageMagick. The program runs from a copy of its binary in a private folder
# whose Tv.ini names a port that does not exist, so no serial device is opened and the real Tv.ini
# is untouched. Writes rc.png and setup.png, each also enlarged 4x (*-4x.png).
set -eu
build=$(cd "${1:-build}" && pwd)
out=${2:-/tmp/lg-shots}
display=${LG_DISPLAY:-:99}
scale=${LG_SCALE:-1}
mkdir -p "$out"
work=$(mktemp -d)
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

cp "$build/bin/lg-remote" "$build/bin/liblg-window.so" "$work/"
printf '[RC]\r\nLeft=20\r\nTop=20\r\nCB1=/dev/nonexistent\r\n' > "$work/Tv.ini"

Xvfb "$display" -screen 0 1024x1600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
DISPLAY=$display QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$work/lg-remote" >/dev/null 2>&1 &
app=$!

window=""
for _ in $(seq 50); do
    window=$(DISPLAY=$display xdotool search --onlyvisible --name '^LG$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || { echo "the window did not appear" >&2; exit 1; }
sleep 1

shot() {
    DISPLAY=$display import -window "$window" "$out/$1.png"
    convert "$out/$1.png" -scale 400% "$out/$1-4x.png"
}
shot rc
# The "Setup" tab is the first one, at the left of the tab row (xdotool counts screen pixels).
at() { awk -v s="$scale" -v x="$1" -v y="$2" 'BEGIN { printf "%d %d", x * s, y * s }'; }
DISPLAY=$display xdotool mousemove --window "$window" $(at 30 12) click 1
DISPLAY=$display xdotool mousemove --window "$window" $(at 150 600)
sleep 0.5
shot setup
echo "$out/rc.png $out/setup.png"
