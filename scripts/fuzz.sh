#!/usr/bin/env bash
# Fuzzes the settings file for the given number of minutes (default 10) with clang's libFuzzer:
#   scripts/fuzz.sh [minutes]
# Builds into build-fuzz/ (the "fuzz" preset). Each run starts with no findings of its own; an
# input that breaks an invariant is copied to tests/fuzz/regressions/, named by its contents, so
# that a finding made twice is kept once. Every test run replays that folder
# (tests/fuzz/tst_profilefuzz.cpp); commit the new files with the fix.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-10}
scripts/deps.sh clang
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_profilefile
work=build-fuzz/fuzz-work
regressions=tests/fuzz/regressions
# The corpus grows from run to run; the findings are this run's alone.
rm -rf "$work/crashes"
mkdir -p "$work/corpus" "$work/crashes" "$regressions"
cp -n tests/fuzz/corpus/* "$work/corpus/" 2>/dev/null || true
rc=0
ASAN_OPTIONS=detect_leaks=0 build-fuzz/tests/fuzz_profilefile "$work/corpus" -max_total_time=$((minutes * 60)) \
  -artifact_prefix="$work/crashes/" -max_len=4096 -print_final_stats=1 || rc=$?
kept=0
for finding in "$work"/crashes/*; do
  [ -f "$finding" ] || continue
  name="$regressions/finding-$(sha256sum "$finding" | cut -c1-16)"
  if [ ! -e "$name" ]; then
    cp "$finding" "$name"
    kept=$((kept + 1))
  fi
done
if [ "$kept" -gt 0 ]; then
  echo "Inputs that broke an invariant, new to $regressions/: $kept"
fi
exit $rc
