#!/usr/bin/env bash
# The window as a screen reader meets it on Linux: the program on a private Xvfb with a private D-Bus
# session bus and accessibility bus (AT-SPI), walked with pyatspi, as Orca would. Prints the named
# controls, checks that the remote picture is a group of 42 buttons in the key table's order, and
# presses "Volume up" through AT-SPI: its frame must reach the television's end of a pseudo-terminal.
#   bench/accessibility/run.sh [build-dir]     (default: build)
# Needs xvfb, dbus-daemon, at-spi2-core and python3-pyatspi (installed when missing).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
"$root/scripts/install-packages.sh" xvfb dbus-daemon at-spi2-core python3-pyatspi
cmake --build "$build" --target lg-remote lg-window >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
cp "$build/bin/lg-remote" "$build/bin/liblg-window.so" "$work/"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
bus=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
pids+=("$(sed -n 2p <<<"$bus")")
export DISPLAY=$display
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
sleep 1
# Debian's own Python: pyatspi is its package.
/usr/bin/python3 "$root/bench/accessibility/walk.py" "$work"
