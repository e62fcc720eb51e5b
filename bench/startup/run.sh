#!/usr/bin/env bash
# Start-up and peak memory of lg-remote against a minimal Qt Widgets window, on a private Xvfb.
#   bench/startup/run.sh [runs] [other lg-remote]
# With another build of the program (one of main, say), that one is measured beside this one too,
# in turns, each from a private folder of its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-21}
other=${2:-}
"$root/scripts/install-packages.sh" xvfb
(cd "$root" && cmake --preset linux >/dev/null && cmake --build --preset linux --target lg-remote bench_minimal_window bench_startup >/dev/null)

# The program runs from a private folder with its own Tv.ini, so no real serial port is opened
# and the user's settings are not touched. The relay module lies beside it, as installed; it is not
# loaded at start-up.
work=$(mktemp -d)
bus_pid=""
trap 'kill $xvfb $bus_pid 2>/dev/null; rm -rf "$work"' EXIT
cp "$root/build/bin/lg-remote" "$root/build/bin/liblg-window.so" "$root/build/bin/liblg-relay.so" "$work/"
printf '[RC]\r\nCB1=/dev/nonexistent\r\n' > "$work/Tv.ini"
if [ -n "$other" ]; then
  mkdir "$work/other"
  cp "$other" "$work/other/lg-remote"
  # A build whose window lives in a module of its own needs that module beside it.
  for module in liblg-window.so liblg-relay.so; do
    if [ -e "$(dirname "$other")/$module" ]; then cp "$(dirname "$other")/$module" "$work/other/"; fi
  done
  cp "$work/Tv.ini" "$work/other/"
fi

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1

# A desktop session has a D-Bus session bus, and every Qt program talks to it at start-up (the
# accessibility bridge asks it for the accessibility bus). A bare X server has none: then libdbus
# tries to start one, running dbus-launch along $PATH, a few milliseconds that no desktop user
# pays. The figures of record come from a private session bus, as on a desktop; the bare-server
# figures follow for comparison. Both programs always run under the same conditions.
"$root/scripts/install-packages.sh" dbus-daemon
bus=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
bus_address=$(sed -n 1p <<<"$bus")
bus_pid=$(sed -n 2p <<<"$bus")

echo "== desktop session (X server and a private D-Bus session bus)"
DISPLAY=$display DBUS_SESSION_BUS_ADDRESS=$bus_address \
  "$root/build/bench/bench_startup" "$runs" "$work/lg-remote" "$root/build/bench/bench_minimal_window"
echo
echo "== bare X server (no session bus)"
env -u DBUS_SESSION_BUS_ADDRESS DISPLAY=$display \
  "$root/build/bench/bench_startup" "$runs" "$work/lg-remote" "$root/build/bench/bench_minimal_window"
if [ -n "$other" ]; then
  echo
  echo "== desktop session, beside $other"
  DISPLAY=$display DBUS_SESSION_BUS_ADDRESS=$bus_address \
    "$root/build/bench/bench_startup" "$runs" "$work/lg-remote" "$work/other/lg-remote" other
fi
