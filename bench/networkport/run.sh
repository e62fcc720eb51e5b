#!/usr/bin/env bash
# Network port beside the pty itself; all traffic on 127.0.0.1.
#   bench/networkport/run.sh [frames=200]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/scripts/install-packages.sh" socat
(cd "$root" && cmake --preset linux >/dev/null && cmake --build --preset linux --target bench_networkport >/dev/null)
"$root/build/bench/bench_networkport" "${1:-200}"
