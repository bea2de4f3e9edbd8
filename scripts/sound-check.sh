#!/usr/bin/env bash
# Measures the desktop's sound as a player hears it: a private PulseAudio with a null sink
# becomes ALSA's default device, the game's sound output plays a cave's sound (the drone,
# a light burst every 3.6 s) for SECONDS while BUSY processes keep the cores busy, and the
# sink's recording gives the share of play that was silent (drop-outs: the drone never
# stops), the longest gap, and the time from a burst's request to its sound.
#   scripts/sound-check.sh [--seconds 60] [--runs 3] [--busy 2] [--build DIR]
# Prints each run's figures and their medians. Figures, not a test: a shared machine varies.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60 runs=3 busy=2 build=build/release
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        --busy) busy="$2"; shift 2 ;;
        --build) build="$2"; shift 2 ;;
        *) echo "usage: $0 [--seconds N] [--runs N] [--busy N] [--build DIR]" >&2; exit 2 ;;
    esac
done

for tool in pulseaudio parec pactl; do
    command -v "$tool" >/dev/null || { echo "sound-check: $tool is missing (./test.sh installs it)" >&2; exit 1; }
done
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset release -B "$build" >/dev/null
fi
cmake --build "$build" --target sound_check >/dev/null
check="$build/tools/sound_check"

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

source scripts/private-pulse.sh
private_pulse_setup "$work"
private_pulse_start "$work" || { kill "$pulse_pid" 2>/dev/null; exit 1; }
pids+=("$pulse_pid")

figures=()
for run in $(seq "$runs"); do
    busy_pids=()
    for _ in $(seq "$busy"); do
        sh -c 'while :; do :; done' &
        busy_pids+=($!)
    done
    parec --device=testsink.monitor --format=s16le --rate=48000 --channels=2 --raw \
        --latency-msec=5 --process-time-msec=5 | "$check" capture "$work/rec" &
    capture_pid=$!
    sleep 1
    "$check" play "$seconds" >"$work/play.log"
    sleep 0.5
    pkill -f "parec --device=testsink.monitor" || true
    wait "$capture_pid" 2>/dev/null || true
    for pid in "${busy_pids[@]}"; do
        kill "$pid"
        wait "$pid" 2>/dev/null || true
    done
    line=$("$check" analyse "$work/rec" "$work/play.log" 48000)
    echo "run $run: $line"
    figures+=("$line")
done

printf '%s\n' "${figures[@]}" | awk -v busy="$busy" -v seconds="$seconds" '
    { silent[NR] = $2; gap[NR] = $6; delay[NR] = $11 }
    function median(a, n,   i, j, t) {
        for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
        return a[int((n + 1) / 2)]
    }
    END {
        printf "median of %d runs (%d s, %d busy processes): silent %.2f %%, longest gap %d ms, request to sound %.1f ms\n",
            NR, seconds, busy, median(silent, NR), median(gap, NR), median(delay, NR)
    }'
