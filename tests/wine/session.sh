#!/usr/bin/env bash
# A private Wine session for running the Windows build on this machine:
#
#   tests/wine/session.sh start <dir> <sdk>   makes <dir>/env (source it) with a fresh prefix, a private
#                                             Xvfb, the pty broker and one wineserver kept up
#   tests/wine/session.sh check               (with <dir>/env sourced) checks the COM mapping again
#   tests/wine/session.sh stop <dir>          ends all of it
#
# Why so careful: Wine maps COM1 to /dev/ttyS0 whenever a wineserver starts unless its registry says
# otherwise, and on these machines /dev/ttyS0 is the console. So the broker's ptys are mapped as
# COM1..COM<n> in HKLM\Software\Wine\Ports, the server is restarted once to apply that and then kept
# up for the whole run (a fresh server would redo the mapping), any port Wine still gives a /dev/ttyS*
# device is unlinked, and the mapping is checked before every program runs.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
# Enough ptys for the tests that hold several at once; COM1 is among them, so the program's default
# port name lands on a pty too.
pool=${LG_WINE_COM_PORTS:-12}

say() { echo "wine-session: $*" >&2; }

# Whether the server of this prefix runs: its socket, in a folder named after the prefix folder's
# device and inode (Debian's Wine keeps it in /tmp/wine-XXXXXX, upstream in /tmp/.wine-<uid>), lives
# exactly as long as the server.
server_running() {
  local name socket
  name="$(printf 'server-%s-%x' "$(stat -c %D "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")"
  for socket in /tmp/.wine-"$(id -u)"/"$name"/socket /tmp/wine-*/"$name"/socket; do
    [ -S "$socket" ] && return 0
  done
  return 1
}

check() {
  : "${WINEPREFIX:?no Wine session: source <dir>/env first}"
  local com pts link bad=0
  while read -r com pts; do
    link="$(readlink "$WINEPREFIX/dosdevices/${com,,}" || true)"
    if [ "$link" != "$pts" ]; then
      say "$com points at '${link}', not at its pty $pts"
      bad=1
    fi
  done <"$LG_WINE_COM_MAP"
  for link in "$WINEPREFIX"/dosdevices/com*; do
    [ -L "$link" ] || continue
    case "$(readlink "$link")" in
      /dev/ttyS*|/dev/ttyUSB*|/dev/ttyACM*) say "$(basename "$link") points at a real serial device"; bad=1 ;;
    esac
  done
  # The server that made these links must still be the one running: its socket lives as long as it.
  if ! server_running; then
    say "the prefix's wineserver is not running: a new one would map COM1 to /dev/ttyS0 again"
    bad=1
  fi
  return $bad
}

start() {
  local dir="$1" sdk="$2"
  rm -rf "$dir"
  mkdir -p "$dir/logs"
  dir="$(cd "$dir" && pwd)"

  export WINEPREFIX="$dir/prefix"
  export WINEDEBUG=-all
  # No Mono or Gecko installers at start-up: nothing here needs .NET or a browser engine.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEARCH=win64

  # The broker first: its ptys must exist before the prefix learns their names.
  g++ -std=c++20 -O2 -Wall -Wextra -o "$dir/ptybroker" "$here/ptybroker.cpp" -lutil
  "$dir/ptybroker" "$pool" 1 "$dir/com-map" "$dir/broker-port" >"$dir/logs/ptybroker.log" 2>&1 &
  echo $! >"$dir/ptybroker.pid"
  for _ in $(seq 100); do [ -f "$dir/broker-port" ] && break; sleep 0.1; done
  [ -f "$dir/broker-port" ] || { say "the pty broker did not start"; cat "$dir/logs/ptybroker.log" >&2; return 1; }

  # A private X server: the windows platform plugin and Wine's own windows need one. Large enough
  # for the window at its default place (near x=940), wholly on the screen.
  local display
  Xvfb -displayfd 7 -screen 0 1920x1200x24 -nolisten tcp 7>"$dir/display" >"$dir/logs/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
  display=":$(head -n1 "$dir/display")"
  [ "$display" != ":" ] || { say "Xvfb did not start"; return 1; }
  export DISPLAY="$display"
  # No window manager by default: the tests place and click windows on the bare X server. A close
  # timed as a desktop user meets it needs one (LG_WINE_WINDOW_MANAGER=openbox): hiding a window,
  # Wine's X11 driver waits up to 2 s for a window manager to take it first.
  if [ -n "${LG_WINE_WINDOW_MANAGER:-}" ]; then
    "$LG_WINE_WINDOW_MANAGER" >"$dir/logs/window-manager.log" 2>&1 &
    echo $! >"$dir/window-manager.pid"
  fi

  say "making a fresh prefix in $WINEPREFIX"
  wineboot -i >"$dir/logs/wineboot.log" 2>&1
  # No program has written anywhere yet. Map every port of the pool to its pty ...
  local com pts
  while read -r com pts; do
    wine reg add 'HKLM\Software\Wine\Ports' /v "$com" /d "$pts" /f >>"$dir/logs/wineboot.log" 2>&1
  done <"$dir/com-map"
  # ... and restart the server once, so that the mapping is applied, then keep it up.
  wineserver -k >>"$dir/logs/wineboot.log" 2>&1 || true
  wineserver -w >>"$dir/logs/wineboot.log" 2>&1 || true
  wineserver -p >>"$dir/logs/wineboot.log" 2>&1
  wineboot >>"$dir/logs/wineboot.log" 2>&1
  # Whatever real serial device Wine still found gets a COM number past the pool: take it away.
  local link
  for link in "$WINEPREFIX"/dosdevices/com*; do
    [ -L "$link" ] || continue
    case "$(readlink "$link")" in
      /dev/ttyS*|/dev/ttyUSB*|/dev/ttyACM*) rm -f "$link" ;;
    esac
  done

  local gccdir
  gccdir="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
  winpath() { echo "Z:${1//\//\\}"; }
  cat >"$dir/env" <<EOF
export WINEPREFIX='$WINEPREFIX'
export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml='
export WINEARCH=win64
export DISPLAY='$DISPLAY'
export WINEPATH='$(winpath "$sdk/bin");$(winpath "$gccdir");$(winpath /usr/x86_64-w64-mingw32/lib)'
export QT_PLUGIN_PATH='$(winpath "$sdk/plugins")'
export LG_PTY_BROKER='127.0.0.1:$(cat "$dir/broker-port")'
export LG_WINE_COM_MAP='$dir/com-map'
export LG_WINE_LOGS='$dir/logs'
export LG_WINE_SESSION='$dir'
EOF
  export LG_WINE_COM_MAP="$dir/com-map"
  check || { say "the COM mapping is not safe; stopping"; stop "$dir"; return 1; }
  say "ready: $(tr '\n' ' ' <"$dir/com-map")on $DISPLAY, broker at $(cat "$dir/broker-port")"
}

stop() {
  local dir="$1" pid
  if [ -f "$dir/env" ]; then
    # shellcheck disable=SC1091
    (. "$dir/env" && wineserver -k 2>/dev/null || true)
  fi
  for pid in window-manager ptybroker xvfb; do
    [ -f "$dir/$pid.pid" ] && kill "$(cat "$dir/$pid.pid")" 2>/dev/null || true
    rm -f "$dir/$pid.pid"
  done
}

case "${1:-}" in
  start) start "$2" "$3" ;;
  check) check ;;
  stop) stop "$2" ;;
  *) echo "usage: $0 start <dir> <sdk> | check | stop <dir>" >&2; exit 2 ;;
esac
