#!/usr/bin/env bash
# CTest's emulator for the Windows build: runs one test program under the Wine session that
# tests/wine/session.sh made (its env must be in the environment, as ./test.sh --windows does).
#
# A QtTest report written to standard output does not reach CTest under Wine, so it goes to a file
# (-o <Z:\path>,txt) that is printed here; CTest judges by the exit code, the number of failures.
#
# Wine hands no QT_* variable to a Windows program (it keeps the host's Qt settings from Windows
# programs), so CTest's QT_QPA_PLATFORM=offscreen does not reach the tests: they run on the windows
# platform plugin, the program's own, on the session's private X server.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exe="$1"
shift
: "${LG_WINE_SESSION:?no Wine session: run the Windows tests with ./test.sh --windows}"
"$here/session.sh" check || { echo "wine-test: the COM mapping is not safe; $exe not run" >&2; exit 1; }
log="$LG_WINE_LOGS/$(basename "$exe" .exe)-$$.txt"
rm -f "$log"
wine "$exe" "$@" -o "Z:${log//\//\\},txt" </dev/null
rc=$?
if [ -f "$log" ]; then
  cat "$log"
else
  echo "wine-test: $exe wrote no report (exit code $rc)"
  [ "$rc" -eq 0 ] && rc=1
fi
exit "$rc"
