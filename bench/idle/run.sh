#!/usr/bin/env bash
# CPU time of an idle lg-remote: window on "R.C.", both timers running, nothing typed or clicked.
# Goal: at most 20 ms of CPU time per minute.
#   bench/idle/run.sh [seconds] [instances]
# Runs `instances` copies (default 3) on a private Xvfb and as many on Qt's offscreen platform, all
# at once, lets each settle for 5 s and then measures `seconds` (default 60) of idling. Beside them
# runs the floor: an empty Qt window whose only timer wakes it every second, as the channel-entry
# timer must (bench_idle_window bare); on a virtual machine one wake-up alone can cost half a
# millisecond. CPU time is
# summed over all threads from /proc/<pid>/task/*/schedstat (nanoseconds); utime+stime from
# /proc/<pid>/stat (clock ticks, usually 10 ms) is shown beside it as a cross-check.
# Each copy has a serial line of its own that never speaks: a pseudo-terminal pair made by socat,
# so that the link's reader is measured as it waits on an open, silent port.
# LG_BUILD_DIR picks the build folder (default: build/ at the top of the tree). LG_IDLE_SHOW_STATE=1
# ticks "Show TV state" in every copy's Tv.ini: the state is then asked in rounds of the silent set.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
instances=${2:-3}
build=${LG_BUILD_DIR:-$root/build}
settle=5
"$root/scripts/install-packages.sh" xvfb socat
(cd "$root" && cmake --preset linux -B "$build" >/dev/null)
cmake --build "$build" --target lg-remote bench_idle_window >/dev/null

work=$(mktemp -d)
pids=()
xvfb=
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

display=:$((190 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1

# Each copy runs from a private folder with its own Tv.ini: no real serial port is opened and the
# user's settings are not touched. Nothing is armed in the schedule, so no power-off is ever asked.
names=()
start_copy() { # name platform
    local dir=$work/$1
    mkdir -p "$dir"
    cp "$build/bin/lg-remote" "$dir/"
    # The window's module, where the build has one (older builds linked the window in).
    if [ -f "$build/bin/liblg-window.so" ]; then cp "$build/bin/liblg-window.so" "$dir/"; fi
    socat PTY,link="$dir/tv",raw,echo=0 PTY,link="$dir/set",raw,echo=0 >/dev/null 2>&1 &
    pids+=($!)
    names+=("socat-$1")
    for _ in $(seq 50); do [ -e "$dir/tv" ] && break; sleep 0.1; done
    printf '[RC]\r\nCB1=%s\r\n' "$(readlink -f "$dir/tv")" > "$dir/Tv.ini"
    if [ "${LG_IDLE_SHOW_STATE:-}" = 1 ]; then printf 'ShowState=1\r\n' >> "$dir/Tv.ini"; fi
    (cd "$dir" && exec env DISPLAY="$display" QT_QPA_PLATFORM="$2" ./lg-remote >/dev/null 2>&1) &
    pids+=($!)
    names+=("$1")
}
start_floor() { # name platform
    env DISPLAY="$display" QT_QPA_PLATFORM="$2" "$build/bench/bench_idle_window" $((seconds + 60)) bare >/dev/null 2>&1 &
    pids+=($!)
    names+=("$1")
}
for i in $(seq 1 "$instances"); do
    start_copy "xvfb-$i" xcb
    start_copy "offscreen-$i" offscreen
    start_floor "floor.xvfb-$i" xcb
    start_floor "floor.offscreen-$i" offscreen
done

cpu_ns() { # pid: CPU time of every thread, nanoseconds
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d", s }'
}
cpu_ticks() { # pid: utime + stime, clock ticks
    sed 's/^.*) //' /proc/"$1"/stat | awk '{ print $12 + $13 }'
}

sleep "$settle"
declare -a ns0 t0
for k in "${!pids[@]}"; do
    ns0[$k]=$(cpu_ns "${pids[$k]}")
    t0[$k]=$(cpu_ticks "${pids[$k]}")
done
sleep "$seconds"
hz=$(getconf CLK_TCK)
printf '%-20s %16s %22s %8s\n' copy "ms CPU/min" "ms CPU/min (ticks)" threads
results=$work/results
: > "$results"
for k in "${!pids[@]}"; do
    p=${pids[$k]}
    if [ ! -d /proc/"$p" ]; then
        echo "${names[$k]}: the program ended early" >&2
        exit 1
    fi
    ns1=$(cpu_ns "$p")
    t1=$(cpu_ticks "$p")
    ms=$(awk -v a="${ns0[$k]}" -v b="$ns1" -v s="$seconds" 'BEGIN { printf "%.1f", (b - a) / 1e6 * 60 / s }')
    tms=$(awk -v a="${t0[$k]}" -v b="$t1" -v s="$seconds" -v hz="$hz" 'BEGIN { printf "%.0f", (b - a) * 1000 / hz * 60 / s }')
    threads=$(ls /proc/"$p"/task | wc -l)
    printf '%-20s %16s %22s %8s\n' "${names[$k]}" "$ms" "$tms" "$threads"
    echo "${names[$k]%%-*} $ms" >> "$results"
done
for platform in xvfb offscreen floor.xvfb floor.offscreen; do
    median=$(awk -v p="$platform" '$1 == p { print $2 }' "$results" | sort -n |
             awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
    case $platform in
        floor.*) echo "median $platform: $median ms CPU per minute (empty window, 1 s timer)" ;;
        *) echo "median $platform: $median ms CPU per minute (goal: at most 20)" ;;
    esac
done
