#!/usr/bin/env bash
# The installer as a user runs it, on a fresh Wine prefix:
#   tests/wine/smoke-installer.sh <installer.exe> <sdk> [<work dir>]
# installs silently (/S) into Program Files, checks the folder (the programs, the licences, the
# installer's mark) and the Start menu entry, starts lg-remote.exe from there with COM1 on a pty,
# closes it (the closing frames on COM1; the settings saved in %LOCALAPPDATA%\lg-remote\Tv.ini and
# nowhere in the program's folder), asks the command line where its settings are, uninstalls
# silently and checks that nothing is left of the folder or the Start menu entry while the user's
# Tv.ini stays.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
installer="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
sdk="$2"
work="${3:-$(dirname "$installer")/smoke-installer}"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
"$here/../../scripts/windows-deps.sh" test smoke >&2

fail() { echo "smoke-installer: FAIL: $*" >&2; exit 1; }
say() { echo "smoke-installer: $*" >&2; }

[ -f "$installer" ] || fail "no installer at $installer"
"$here/session.sh" start "$work" "$sdk"
lease_pid=""
cleanup() {
  [ -n "$lease_pid" ] && kill "$lease_pid" 2>/dev/null || true
  "$here/session.sh" stop "$work"
}
trap cleanup EXIT
# shellcheck disable=SC1091
. "$work/env"
# Only what the installer put there: no DLL search path, no plugin path.
unset WINEPATH QT_PLUGIN_PATH

# Bounded waits: the condition is a command; the bound is generous (the machine may be busy).
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
  "$@"
}

program_dir="$WINEPREFIX/drive_c/Program Files/LG remote"
menu_dir="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/LG remote"
[ ! -e "$program_dir" ] || fail "$program_dir exists before the installer ran"

wine "$installer" /S >"$work/logs/install.log" 2>&1 || fail "the installer ended with $? ($(cat "$work/logs/install.log"))"
for file in lg-remote.exe lg-remote-cli.exe lg-window.dll lg-relay.dll Qt6Core.dll platforms/qwindows.dll \
            LICENSE.txt THIRD-PARTY-NOTICES.txt README.txt Uninstall.exe installed; do
  [ -f "$program_dir/$file" ] || fail "the installed folder has no $file"
done
[ -f "$menu_dir/LG remote.lnk" ] || fail "no Start menu entry: $(find "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu" -name '*.lnk' | tr '\n' ' ')"
# The entry starts the window, and shows the icon of its program file.
strings -e l "$menu_dir/LG remote.lnk" | grep -qi 'lg-remote\.exe' || strings "$menu_dir/LG remote.lnk" | grep -qi 'lg-remote\.exe' \
  || fail "the Start menu entry does not start lg-remote.exe"
say "installed into C:\\Program Files\\LG remote, with its mark and a Start menu entry"

# COM1 is the program's default port; the broker hands out its first free pty, COM1, to this lease.
line="$work/com1.bytes"
: >"$line"
"$work/ptybroker" lease "$(cat "$work/broker-port")" "$line" >"$work/lease.txt" &
lease_pid=$!
wait_for 50 test -s "$work/lease.txt"
[ "$(head -n1 "$work/lease.txt")" = "COM1" ] || fail "the lease is not COM1: $(cat "$work/lease.txt")"
"$here/session.sh" check || fail "the COM mapping is not safe"

# Started from the installed place, as the Start menu entry does, from another working folder.
(cd "$work" && exec wine 'C:\Program Files\LG remote\lg-remote.exe' >"$work/logs/lg-remote.log" 2>&1) &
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

wine taskkill /im lg-remote.exe >"$work/logs/taskkill.log" 2>&1 || true
user_ini="$(wait_for 300 sh -c 'find "$0" -path "*/AppData/Local/lg-remote/Tv.ini" | grep .' "$WINEPREFIX/drive_c/users" || true)"
wait_for 300 sh -c '! kill -0 "$0" 2>/dev/null' "$program_pid" || fail "lg-remote.exe did not end"
[ -n "$user_ini" ] || fail "no Tv.ini in the user's %LOCALAPPDATA%\\lg-remote"
expected=$'km 1 FF\rkl 1 FF\r'
[ "$(cat "$line")" = "$expected" ] || fail "COM1 received $(od -c "$line" | head -n4)"
[ -z "$(find "$program_dir" -iname 'Tv.ini*')" ] || fail "the installed copy wrote into its own folder: $(find "$program_dir" -iname 'Tv.ini*')"
grep -q $'\r$' "$user_ini" && ! grep -qv $'\r$' "$user_ini" || fail "Tv.ini lines do not all end in CR LF"
say "the close wrote the closing frames; settings in ${user_ini#"$WINEPREFIX"/}"

where="$(wine 'C:\Program Files\LG remote\lg-remote-cli.exe' --settings-path 2>/dev/null | tr -d '\r')"
case "$where" in
  *'AppData\Local\lg-remote\Tv.ini'|*'AppData/Local/lg-remote/Tv.ini') ;;
  *) fail "lg-remote-cli.exe --settings-path printed '$where'" ;;
esac
say "lg-remote-cli.exe --settings-path: $where"

# The uninstaller runs from a copy in the temporary folder, so that it can delete itself: wait for
# the folder to go.
wine "$program_dir/Uninstall.exe" /S >"$work/logs/uninstall.log" 2>&1 || fail "the uninstaller ended with $?"
wait_for 300 test ! -e "$program_dir" \
  || fail "left under the installed folder: $(cd "$program_dir" && find . | tr '\n' ' ')"
wait_for 300 test ! -e "$menu_dir" || fail "the Start menu entry is left: $(find "$menu_dir" | tr '\n' ' ')"
# The uninstaller took its entry out of the system's list of installed programs before the folder.
if wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\LG remote' >/dev/null 2>&1; then
  fail "the uninstaller left its entry in the list of installed programs"
fi
[ -f "$user_ini" ] || fail "the uninstaller took the user's Tv.ini away"
say "uninstalled: nothing left of C:\\Program Files\\LG remote or the Start menu entry; the user's Tv.ini stays"
say "PASS"
