#!/usr/bin/env bash
# Network port beside the pty itself; all traffic on 127.0.0.1.
#   bench/networkport/run.sh [frames=200]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/scripts/install-packages.sh" socat
cmake -S "$root" -B "$root/build" -G Ninja -DLG_BUILD_BENCH=ON -DLG_BUILD_TESTS=ON >/dev/null
cmake --build "$root/build" --target bench_networkport >/dev/null
"$root/build/bench/bench_networkport" "${1:-200}"
