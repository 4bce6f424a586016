#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CPU share of the whole program watching the demo scene's aircraft with the aircraft screen
# shown, on a virtual X display (Xvfb), over a 30 s window after a 10 s settle. The emulated
# receiver stands in for the USB device inside the process, so its threads are listed apart.
# Not part of CI: it takes about 45 s.
#
#   bash bench/ui/aircraft/aircraft_cpu_share.sh [BUILD_DIR] [SECONDS]
#   SCREEN=activity bash …   the same watch with another screen shown, for comparison
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
build="${1:-$root/build}"
window="${2:-30}"
settle=10
program="$build/main/sondrelix"
[ -x "$program" ] || { echo "no program at $program (build first)" >&2; exit 2; }
command -v xvfb-run > /dev/null || { echo "xvfb-run is missing (apt-get install xvfb)" >&2; exit 2; }

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/data" "$home/Music" "$home/runtime"
chmod 700 "$home/runtime"

# Ticks of user + system time of a process or thread (fields 14 and 15 of its stat line; the
# name in field 2 may hold spaces, so count from the closing parenthesis).
ticks() { sed 's/.*) //' "$1" | awk '{ print $12 + $13 }'; }

# The capture run keeps the window up for SONDRELIX_DEBUG_WAIT seconds, then quits by itself.
env -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_MUSIC_DIR="$home/Music" XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=xcb \
    LD_LIBRARY_PATH="$build/testing/emulator/lib" \
    SONDRELIX_EMULATOR_SCENE="$root/testing/scenes/demo.scene" \
    SONDRELIX_DEBUG_SCREEN="${SCREEN:-aircraft}" SONDRELIX_DEBUG_START=aircraft SONDRELIX_DEBUG_SIZE=1100x720 \
    SONDRELIX_DEBUG_WAIT=$((settle + window + 5)) SONDRELIX_DEBUG_SHOT="$home/shot.png" \
    xvfb-run -a -s "-screen 0 1280x800x24" "$program" > "$home/log" 2>&1 &
runner=$!

pid=""
for _ in $(seq 100); do
    pid="$(pgrep -n -f "^$program\$" || true)"
    [ -n "$pid" ] && break
    sleep 0.1
done
[ -n "$pid" ] || { echo "the program did not start" >&2; cat "$home/log" >&2; exit 1; }
sleep "$settle"

declare -A before
for t in /proc/"$pid"/task/*; do before[$t]="$(ticks "$t/stat" 2> /dev/null || echo 0)"; done
total0="$(ticks /proc/"$pid"/stat)"
sleep "$window"
total1="$(ticks /proc/"$pid"/stat)"
hz="$(getconf CLK_TCK)"
echo "whole program: $(awk -v d=$((total1 - total0)) -v hz="$hz" -v w="$window" \
    'BEGIN { printf "%.1f", 100 * d / hz / w }') % of one core over ${window} s"
echo "busiest threads (% of one core):"
for t in /proc/"$pid"/task/*; do
    [ -r "$t/stat" ] || continue
    now="$(ticks "$t/stat" 2> /dev/null || echo 0)"
    awk -v d=$((now - ${before[$t]:-0})) -v hz="$hz" -v w="$window" -v n="$(cat "$t/comm")" \
        'BEGIN { if (d > 0) printf "  %5.1f  %s\n", 100 * d / hz / w, n }'
done | sort -rn | head -8
wait "$runner" || true
