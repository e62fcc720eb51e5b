#!/usr/bin/env bash
# Fuzzes the settings file for the given number of minutes (default 10) with clang's libFuzzer:
#   scripts/fuzz.sh [minutes]
# Builds into build-fuzz/. Inputs that break an invariant are copied to tests/fuzz/regressions/,
# which every test run replays (tests/fuzz/tst_profilefuzz.cpp); commit them with the fix.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-10}
scripts/deps.sh
scripts/install-packages.sh clang libclang-rt-14-dev
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DLG_FUZZ=ON -DLG_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzz_profilefile
work=build-fuzz/fuzz-work
mkdir -p "$work/corpus" "$work/crashes"
cp -n tests/fuzz/corpus/* "$work/corpus/" 2>/dev/null || true
rc=0
ASAN_OPTIONS=detect_leaks=0 build-fuzz/tests/fuzz_profilefile "$work/corpus" -max_total_time=$((minutes * 60)) \
  -artifact_prefix="$work/crashes/" -max_len=4096 -print_final_stats=1 || rc=$?
found=("$work"/crashes/*)
if [ -e "${found[0]}" ]; then
  cp "${found[@]}" tests/fuzz/regressions/
  echo "Inputs that broke an invariant were copied to tests/fuzz/regressions/: ${#found[@]}"
fi
exit $rc
