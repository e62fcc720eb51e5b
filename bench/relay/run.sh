#!/usr/bin/env bash
# Relay latency beside socat, and a burst of clients; all traffic on 127.0.0.1.
#   bench/relay/run.sh [runs=100] [burst clients=500] [sections=12345678]
# Sections: 1 latency beside socat (always), 2 burst, 3 slow senders and one more client, 4 memory
# with hostile peers, 5 a flood of short connections, 6 a hundred idle connections and one more
# client, 7 a client's light after the server's answer reaches it, 8 a hundred slow senders, past the
# held-connection bound, and one more client.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/scripts/install-packages.sh" socat
(cd "$root" && cmake --preset linux >/dev/null && cmake --build --preset linux --target bench_relay >/dev/null)
QT_QPA_PLATFORM=offscreen "$root/build/bench/bench_relay" "${1:-100}" "${2:-500}" "${3:-12345678}"
