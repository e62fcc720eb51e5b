# Sourced by the benchmarks that run on the Linux build and on the Windows build under Wine in one
# run (bench/click, bench/serialframe), from the top of the tree.
#   build_both <target>                     builds the target into build/ and build-win/ (the
#                                           "linux" and "windows" presets, as ./test.sh and
#                                           ./test.sh --windows use them)
#   run_under_wine <target> <report> args   after build_both (it uses the SDK that build_both found):
#                                           runs build-win's <target>.exe in a private Wine session
#                                           (stopped when the script ends), its report going to
#                                           <report> under the session's logs; sets `windows` to
#                                           that report. Not to be called in $(...): a subshell
#                                           that ends in an external command skips its exit trap.

build_both() {
  scripts/deps.sh
  scripts/windows-deps.sh build test
  cmake --preset linux >/dev/null
  cmake --build --preset linux -j2 --target "$1"
  wine_sdk="$(scripts/windows-sdk.sh)"
  LG_WINDOWS_SDK="$wine_sdk" cmake --preset windows >/dev/null
  cmake --build --preset windows -j2 --target "$1"
}

run_under_wine() {
  local target="$1" name="$2"
  shift 2
  local session="$PWD/build-win/bench-session"
  trap 'tests/wine/session.sh stop "'"$session"'"' EXIT
  tests/wine/session.sh start "$session" "$wine_sdk"
  # shellcheck disable=SC1091
  . "$session/env"
  tests/wine/session.sh check
  local report="$session/logs/$name"
  # A benchmark exits with 3 when its median misses its goal; the figures are wanted all the same.
  wine "build-win/bench/$target.exe" "$@" "Z:${report//\//\\}" >/dev/null 2>&1 </dev/null || true
  [ -s "$report" ] || { echo "the Windows build wrote no report" >&2; return 1; }
  windows="$(<"$report")"
}
