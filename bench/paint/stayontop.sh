#!/bin/sh
# Checks "Stay on Top" on a real X server with a window manager (Xvfb + openbox):
#  1. started with ChB1=1 in Tv.ini, the window is above (_NET_WM_STATE_ABOVE) from its first map;
#  2. ticking and clearing "Stay on Top" sets and clears _NET_WM_STATE_ABOVE at once, without the
#     window being unmapped, mapped again or moved;
#  3. switching tabs afterwards changes nothing.
#
#   bench/paint/stayontop.sh [build-dir]      (default: build)
#
# Needs Xvfb, openbox, xdotool, xprop and xev. Prints what it sees and "ok" or "FAILED" per check.
set -u
build=$(cd "${1:-build}" && pwd)
display=${LG_DISPLAY:-:98}
work=$(mktemp -d)
failed=0
cleanup() {
    for p in ${xev:-} ${app:-} ${wm:-} ${xvfb:-}; do kill "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
export DISPLAY=$display

check() { # description, condition result
    if [ "$2" = 0 ]; then echo "ok      $1"; else echo "FAILED  $1"; failed=1; fi
}
above() { xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
start() { # ChB1 value
    printf '[RC]\r\nLeft=100\r\nTop=60\r\nCB1=/dev/nonexistent\r\nChB1=%s\r\n' "$1" > "$work/Tv.ini"
    QT_QPA_PLATFORM=xcb "$work/lg-remote" >/dev/null 2>&1 &
    app=$!
    window=""
    for _ in $(seq 50); do
        window=$(xdotool search --onlyvisible --name '^LG$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
        sleep 0.2
    done
    sleep 1
}
stop() { kill "$app" 2>/dev/null; wait "$app" 2>/dev/null; app=""; sleep 0.5; }

cp "$build/bin/lg-remote" "$build/bin/liblg-window.so" "$work/"
Xvfb "$display" -screen 0 1024x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
openbox >/dev/null 2>&1 &
wm=$!
sleep 1

start 1
above; check "ChB1=1: above from the first show" $?
stop

start 0
! above; check "ChB1=0: not above" $?
geometry_before=$(xdotool getwindowgeometry "$window" | tr '\n' ' ')
xev -id "$window" -event structure > "$work/xev.log" 2>&1 &
xev=$!
sleep 0.5
# Setup tab, then "Stay on Top" (page at 4,24; panel at 1,1; check box at 8,344).
xdotool mousemove --window "$window" 30 12 click 1
sleep 0.3
xdotool mousemove --window "$window" 20 377 click 1
sleep 0.5
above; check "ticked: above at once" $?
xdotool mousemove --window "$window" 120 12 click 1   # back to R.C.: the rule runs again
sleep 0.3
above; check "tab switch keeps it above" $?
xdotool mousemove --window "$window" 30 12 click 1
sleep 0.3
xdotool mousemove --window "$window" 20 377 click 1
sleep 0.5
! above; check "cleared: normal at once" $?
geometry_after=$(xdotool getwindowgeometry "$window" | tr '\n' ' ')
kill "$xev" 2>/dev/null; xev=""
echo "geometry before: $geometry_before"
echo "geometry after:  $geometry_after"
[ "$geometry_before" = "$geometry_after" ]; check "not moved" $?
! grep -qE 'UnmapNotify|MapNotify|ReparentNotify|DestroyNotify' "$work/xev.log"; check "never unmapped, mapped or reparented" $?
stop
[ "$failed" = 0 ]
