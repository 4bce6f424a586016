#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole program's CPU share and resident memory while it listens to the demo FM station on
# the emulated receiver with the Listen screen shown at 1100x720 on a real X server (Xvfb), with
# sound going to whatever PulseAudio server is running (scripts/start-test-services.sh starts a
# null sink; without one the program listens on without sound). Not part of CI.
#
#   bash bench/ui/listen/listen_cpu.sh [BUILD_DIR] [SECONDS]
#
# Prints the process's CPU time over SECONDS (default 30) after a 5 s settle, as a share of one
# core, and its resident set size at the end (VmRSS) and at its peak (VmHWM). The program runs
# as a scripted capture, which applies the tuning and keeps the window up for its wait.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
build="${1:-$root/build}"
seconds="${2:-30}"
program="$build/main/sondrelix"
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing" >&2; exit 1; }

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/data" "$home/Music" "$home/runtime"
chmod 700 "$home/runtime"

env -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_MUSIC_DIR="$home/Music" XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=xcb \
    LD_LIBRARY_PATH="$build/testing/emulator/lib" \
    SONDRELIX_EMULATOR_SCENE="$root/testing/scenes/demo.scene" \
    SONDRELIX_DEBUG_SCREEN=listen SONDRELIX_DEBUG_FREQ=104.9e6 SONDRELIX_DEBUG_PRESET=fm \
    SONDRELIX_DEBUG_LISTEN= SONDRELIX_DEBUG_SIZE=1100x720 \
    SONDRELIX_DEBUG_SHOT="$home/listen.png" SONDRELIX_DEBUG_WAIT="$((seconds + 15))" \
    xvfb-run -a -s "-screen 0 1280x800x24" "$program" >"$home/log" 2>&1 &
runner=$!

# The program is the runner's grandchild; find it by its path among the runner's descendants.
pid=""
for _ in $(seq 50); do
    pid="$(pgrep -P "$(pgrep -P "$runner" | tr '\n' ',' | sed 's/,$//')" -f "$program" 2>/dev/null | head -1 || true)"
    [ -z "$pid" ] && pid="$(pgrep -P "$runner" -f "$program" | head -1 || true)"
    [ -n "$pid" ] && break
    sleep 0.2
done
[ -n "$pid" ] || { echo "the program did not start" >&2; cat "$home/log" >&2; kill "$runner"; exit 1; }

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
# CPU ticks per thread name, summed: "name ticks" lines.
threads() {
    for t in /proc/"$pid"/task/*; do
        printf '%s\t%s\n' "$(cat "$t/comm" 2>/dev/null)" "$(awk '{print $14 + $15}' "$t/stat" 2>/dev/null)"
    done | awk -F'\t' 'NF == 2 && $2 != "" { s[$1] += $2 } END { for (n in s) print n "\t" s[n] }'
}
hz="$(getconf CLK_TCK)"
sleep 5
t0="$(ticks)"
threads >"$home/threads0"
w0="$(date +%s.%N)"
sleep "$seconds"
t1="$(ticks)"
threads >"$home/threads1"
w1="$(date +%s.%N)"
rss="$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")"
hwm="$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")"
kill "$pid" 2>/dev/null || true
wait "$runner" 2>/dev/null || true

awk -v t0="$t0" -v t1="$t1" -v w0="$w0" -v w1="$w1" -v hz="$hz" -v rss="$rss" -v hwm="$hwm" 'BEGIN {
    printf "CPU %.1f %% of one core over %.1f s; RSS %.0f MB (peak %.0f MB)\n",
        100 * (t1 - t0) / hz / (w1 - w0), w1 - w0, rss / 1024, hwm / 1024 }'
# The busiest threads over the same window (threads that ended inside it are left out).
awk -F'\t' -v hz="$hz" -v s="$seconds" 'NR == FNR { a[$1] = $2; next }
    { d = $2 - a[$1]; if (d > 0) printf "  %-18s %5.1f %%\n", $1, 100 * d / hz / s }' \
    "$home/threads0" "$home/threads1" | sort -t'%' -k1 -rn -k2 | sort -k2 -rn | head -8
