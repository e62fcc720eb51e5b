#!/usr/bin/env bash
# Relay latency beside socat, and a burst of clients; all traffic on 127.0.0.1.
#   bench/relay/run.sh [runs=100] [burst clients=500]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
command -v socat >/dev/null || { apt-get update -qq && apt-get install -y -qq socat; }
cmake -S "$root" -B "$root/build" -G Ninja -DLG_BUILD_BENCH=ON -DLG_BUILD_TESTS=ON >/dev/null
cmake --build "$root/build" --target bench_relay >/dev/null
QT_QPA_PLATFORM=offscreen "$root/build/bench/bench_relay" "${1:-100}" "${2:-500}"
