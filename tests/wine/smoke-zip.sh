#!/usr/bin/env bash
# The zip as a user gets it, on a fresh Wine prefix:
#   tests/wine/smoke-zip.sh <zip> <sdk> [<work dir>]
# checks the zip's file list (the programs, the licences, the README, no installer's mark) and that
# no program file or DLL in it carries debug sections, then unpacks <zip> into an empty folder (no DLL search path, no plugin path: only what the zip holds),
# starts lg-remote.exe on a private X server with COM1 mapped to a pty, takes a screenshot, clicks
# volume up on the remote picture, closes the window, and checks the line and Tv.ini:
#   "mc 1 02" CR from the click, "km 1 FF" CR "kl 1 FF" CR from the close, Tv.ini in CRLF beside
#   the program. Screenshots stay in <work dir>.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
zip="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
sdk="$2"
work="${3:-$(dirname "$zip")/smoke}"
mkdir -p "$work"
work="$(cd "$work" && pwd)" # the program runs from its own folder
"$here/../../scripts/windows-deps.sh" test smoke >&2

fail() { echo "smoke: FAIL: $*" >&2; exit 1; }
say() { echo "smoke: $*" >&2; }

"$here/session.sh" start "$work" "$sdk"
lease_pid=""
cleanup() {
  [ -n "$lease_pid" ] && kill "$lease_pid" 2>/dev/null || true
  "$here/session.sh" stop "$work"
}
trap cleanup EXIT
# shellcheck disable=SC1091
. "$work/env"
unset WINEPATH QT_PLUGIN_PATH

folder="$WINEPREFIX/drive_c/lg"
mkdir -p "$folder"
[ -z "$(ls -A "$folder")" ] || fail "$folder is not empty"
(cd "$folder" && unzip -q "$zip")
program_dir="$(dirname "$(find "$folder" -name lg-remote.exe | head -n1)")"
[ -f "$program_dir/lg-remote.exe" ] || fail "no lg-remote.exe in the zip"

# What the folder must carry besides the programs, and what only an installed copy has.
for file in lg-remote-cli.exe lg-window.dll lg-relay.dll LICENSE.txt THIRD-PARTY-NOTICES.txt README.txt \
            Qt6Core.dll platforms/qwindows.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  [ -f "$program_dir/$file" ] || fail "the zip has no $file"
done
[ ! -e "$program_dir/installed" ] || fail "the zip carries the installer's mark: it would not be portable"
for licence in "GNU LESSER GENERAL PUBLIC LICENSE" "Independent JPEG Group" "GCC RUNTIME LIBRARY EXCEPTION" \
               "winpthreads" "qt6-base"; do
  grep -q "$licence" "$program_dir/THIRD-PARTY-NOTICES.txt" || fail "THIRD-PARTY-NOTICES.txt does not name '$licence'"
done
while IFS= read -r -d '' binary; do
  if x86_64-w64-mingw32-objdump -h "$binary" | grep -q ' \.debug_'; then
    fail "${binary#"$program_dir"/} carries debug sections"
  fi
done < <(find "$program_dir" \( -name '*.exe' -o -name '*.dll' \) -print0)
say "the zip: $(du -k "$zip" | cut -f1) KiB ($(du -sk "$program_dir" | cut -f1) KiB unpacked), licences and README in it, no debug sections"

# COM1 is the program's default port; the broker hands out its first free pty, COM1, to this lease.
line="$work/com1.bytes"
: >"$line"
"$work/ptybroker" lease "$(cat "$work/broker-port")" "$line" >"$work/lease.txt" &
lease_pid=$!
for _ in $(seq 50); do [ -s "$work/lease.txt" ] && break; sleep 0.1; done
[ "$(head -n1 "$work/lease.txt")" = "COM1" ] || fail "the lease is not COM1: $(cat "$work/lease.txt")"
"$here/session.sh" check || fail "the COM mapping is not safe"

(cd "$program_dir" && exec wine lg-remote.exe >"$work/logs/lg-remote.log" 2>&1) &
# The loader keeps the process id it was started with: this program, not one of another session.
program_pid=$!
window=""
for _ in $(seq 150); do
  window="$(xdotool search --onlyvisible --name '^LG$' 2>/dev/null | head -n1 || true)"
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || fail "no window titled LG appeared"
sleep 2 # let the first paint finish
import -window "$window" "$work/window.png"
read -r width height < <(identify -format '%w %h\n' "$work/window.png")
say "window $window, ${width}x${height}, screenshot $work/window.png"

# Volume up: (28, 318) on the remote picture, which sits at (4, 24) in the client area; the X window
# is the client area, since no window manager runs here.
# Separate calls: a click chained to a window is sent as a synthetic event, which Wine ignores; on
# its own it goes through XTEST like a real button.
xdotool mousemove --window "$window" $((4 + 28)) $((24 + 318))
sleep 0.3
xdotool click 1
for _ in $(seq 30); do grep -q $'mc 1 02\r' "$line" && break; sleep 0.1; done
grep -q $'mc 1 02\r' "$line" || fail "the click wrote $(od -c "$line" | head -n3) to COM1"
say "the click wrote 'mc 1 02' CR to COM1"

# An ordinary close: the closing frames go out and the settings are saved.
# taskkill without /f asks the window to close (WM_CLOSE), as the title bar's button does.
wine taskkill /im lg-remote.exe >"$work/logs/taskkill.log" 2>&1 || true
for _ in $(seq 50); do [ -f "$program_dir/Tv.ini" ] && ! kill -0 "$program_pid" 2>/dev/null && break; sleep 0.2; done
expected=$'mc 1 02\rkm 1 FF\rkl 1 FF\r'
[ "$(cat "$line")" = "$expected" ] || fail "COM1 received $(od -c "$line" | head -n4)"
say "the close wrote 'km 1 FF' CR 'kl 1 FF' CR"
[ -f "$program_dir/Tv.ini" ] || fail "no Tv.ini beside the program"
grep -q $'\r$' "$program_dir/Tv.ini" && ! grep -qv $'\r$' "$program_dir/Tv.ini" || fail "Tv.ini lines do not all end in CR LF"
say "Tv.ini written beside the program, CR LF: $(tr -d '\r' <"$program_dir/Tv.ini" | tr '\n' ' ')"

# The console twin, as a script runs it: it prints where it was started and ends with the status.
[ -f "$program_dir/lg-remote-cli.exe" ] || fail "no lg-remote-cli.exe in the zip"
version="$(cd "$program_dir" && wine lg-remote-cli.exe --version 2>/dev/null | tr -d '\r')"
[ "$version" = "lg-remote $(basename "$zip" | sed 's/^LgRemote-//; s/-win64\.zip$//')" ] || fail "--version printed '$version'"
status=0
(cd "$program_dir" && wine lg-remote-cli.exe --key volume-down --timeout 200 >"$work/logs/cli.out" 2>"$work/logs/cli.err") || status=$?
# The pty answers nothing: no answer (2), and the frame on COM1, from the port in Tv.ini.
[ "$status" -eq 2 ] || fail "the command line ended with $status: $(cat "$work/logs/cli.err")"
for _ in $(seq 30); do [ "$(cat "$line")" = "$expected"$'mc 1 03\r' ] && break; sleep 0.1; done
[ "$(cat "$line")" = "$expected"$'mc 1 03\r' ] || fail "after the command COM1 holds $(od -c "$line" | head -n4)"
say "lg-remote-cli.exe: '$version', --key volume-down wrote 'mc 1 03' CR to COM1 and ended with 2 (no answer)"
say "PASS"
