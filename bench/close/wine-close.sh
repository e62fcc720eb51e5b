#!/usr/bin/env bash
# The window's close on Windows, measured under Wine as a user meets it: the zip's program unpacked
# on a fresh prefix, COM1 on a pty, the window asked to close with WM_CLOSE (taskkill without /f,
# what the title bar's button sends). The figure is the time from the last closing frame's carriage
# return reaching the line to the process's exit (the window gone with it), median and worst of
# <runs>, with a window manager on the private X server (openbox, as on any desktop) and without
# one (hiding a window, Wine's X11 driver waits up to 2 s for a window manager that is not there).
#
#   bench/close/wine-close.sh <zip> <sdk> [runs=5] [work dir]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
wine_dir="$here/../../tests/wine"
zip="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
sdk="$2"
runs="${3:-5}"
work="${4:-$(dirname "$zip")/bench-close}"
"$here/../../scripts/windows-deps.sh" test smoke bench >&2

# One session: times in ms, one per run, on stdout.
measure() {
  local dir="$1" lease_pid="" program_pid folder program_dir line
  "$wine_dir/session.sh" start "$dir" "$sdk" >&2
  # shellcheck disable=SC1091
  (
    . "$dir/env"
    unset WINEPATH QT_PLUGIN_PATH
    trap '[ -n "$lease_pid" ] && kill "$lease_pid" 2>/dev/null; true' EXIT
    folder="$WINEPREFIX/drive_c/lg"
    mkdir -p "$folder"
    (cd "$folder" && unzip -q -o "$zip")
    program_dir="$(dirname "$(find "$folder" -name lg-remote.exe | head -n1)")"
    line="$dir/com1.bytes"
    : >"$line"
    "$dir/ptybroker" lease "$(cat "$dir/broker-port")" "$line" >"$dir/lease.txt" &
    lease_pid=$!
    for _ in $(seq 50); do [ -s "$dir/lease.txt" ] && break; sleep 0.1; done
    [ "$(head -n1 "$dir/lease.txt")" = "COM1" ] || { echo "wine-close: the lease is not COM1" >&2; exit 1; }
    "$wine_dir/session.sh" check >&2 || exit 1
    for _ in $(seq "$runs"); do
      : >"$line"
      (cd "$program_dir" && exec wine lg-remote.exe >>"$dir/logs/lg-remote.log" 2>&1) &
      program_pid=$!
      for _ in $(seq 150); do
        xdotool search --onlyvisible --name '^LG$' >/dev/null 2>&1 && break
        sleep 0.2
      done
      sleep 1 # the first paint and the port's opening
      # The line's last carriage return and the process's end, each seen within a few milliseconds
      # by a watcher that runs before the close is asked.
      python3 - "$line" "$program_pid" >"$dir/run.ms" <<'EOF' &
import os, sys, time
line, pid = sys.argv[1], int(sys.argv[2])
deadline = time.monotonic() + 15
last_frame = None
while time.monotonic() < deadline:
    if last_frame is None and open(line, 'rb').read().endswith(b'kl 1 FF\r'):
        last_frame = time.monotonic()
    try:  # a child of the shell: ended once it is a zombie, before the shell reaps it
        alive = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        alive = False
    if not alive:
        if last_frame is None:
            sys.exit("wine-close: the process ended without its closing frames")
        print(f"{(time.monotonic() - last_frame) * 1000:.0f}")
        sys.exit(0)
    time.sleep(0.002)
sys.exit("wine-close: the process did not end within 15 s")
EOF
      watcher=$!
      sleep 0.2
      wine taskkill /im lg-remote.exe >/dev/null 2>&1 || true
      wait "$watcher" || exit 1
      cat "$dir/run.ms"
      wait "$program_pid" 2>/dev/null || true
      # The zip's copy is portable: its Tv.ini beside it would change nothing, but start each run alike.
      rm -f "$program_dir/Tv.ini"
    done
  )
  local status=$?
  "$wine_dir/session.sh" stop "$dir" >&2
  return $status
}

summary() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) { print "no runs"; exit 1 }
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "median %d ms, worst %d ms over %d runs\n", m, v[NR], NR }'
}

with="$(LG_WINE_WINDOW_MANAGER=openbox measure "$work/with-wm")"
without="$(LG_WINE_WINDOW_MANAGER='' measure "$work/without-wm")"
echo "last closing frame to exit, with a window manager:    $(echo "$with" | summary)"
echo "last closing frame to exit, on a bare X server:       $(echo "$without" | summary)"
