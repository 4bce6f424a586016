#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Captures every screen of the built program through its scripted capture, on the emulated
# receiver with the demo scene, at 1100x720 and at the 860x600 minimum, in light and dark, with
# the layout audit on, in three states of the radio:
#   listen    listening to the demo FM station (104.9 MHz)
#   scan      the band scanner running over the demo band
#   aircraft  watching aircraft on 1090 MHz (the scene's aircraft, decoded as they come)
# A capture run named a screen stays on it, so every screen is shot in every state. The station
# screen is shot against the stand-in station (sx-fake-station, started here on a free port):
# its Live tab in every state; while listening also that tab listening through the station, and
# its Activity, Recordings and Alerts tabs.
# Each run gets fresh temporary HOME and XDG folders. Missing programs are built first.
#
#   bash scripts/capture-screens.sh OUT_DIR [BUILD_DIR]
#
# Narrow the set with CAPTURE_SCREENS, CAPTURE_STATES, CAPTURE_SIZES and CAPTURE_LOOKS (lists
# separated by blanks); CAPTURE_JOBS runs that many captures at once (2); CAPTURE_WAIT is the
# settle pause in seconds while listening (1), CAPTURE_SCAN_WAIT while scanning or watching
# aircraft (8, so that the scanner and the aircraft list have something to show).
#
# Images go to OUT_DIR/<screen>-<state>-<size>-<look>.png and each run's printed lines to
# OUT_DIR/logs/. Prints every run's verdict with every finding; exits 1 when a run fails or its
# layout audit reports a problem.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:?usage: capture-screens.sh OUT_DIR [BUILD_DIR]}"
build="${2:-$root/build}"
program="$build/main/sondrelix"
emulator="$build/testing/emulator/lib"
station_program="$build/tests/support/fake_station/sx-fake-station"
screens=(${CAPTURE_SCREENS:-home listen scanner aircraft activity transmitters library map station})
states=(${CAPTURE_STATES:-listen scan aircraft})
sizes=(${CAPTURE_SIZES:-1100x720 860x600})
looks=(${CAPTURE_LOOKS:-light dark})
jobs="${CAPTURE_JOBS:-2}"

missing=()
[[ -x "$program" ]] || missing+=(sondrelix)
[[ -e "$emulator/libusb-1.0.so.0" ]] || missing+=(msi_emulator_shared)
if [[ " ${screens[*]} " == *" station "* && ! -x "$station_program" ]]; then
    missing+=(sx-fake-station)
fi
if ((${#missing[@]})); then
    cmake --build "$build" -j "$jobs" --target "${missing[@]}"
fi
mkdir -p "$out/logs"

# The stand-in station, for the station screen.
station_pid=""
cleanup() {
    if [[ -n "$station_pid" ]]; then
        kill "$station_pid" 2>/dev/null || true
        wait "$station_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT
station_address=""
if [[ " ${screens[*]} " == *" station "* ]]; then
    "$station_program" --port 0 --scene alerts >"$out/logs/station.txt" 2>&1 &
    station_pid=$!
    for _ in $(seq 50); do
        station_address="$(grep -o '127\.0\.0\.1:[0-9]*' "$out/logs/station.txt" || true)"
        [[ -n "$station_address" ]] && break
        sleep 0.1
    done
    [[ -n "$station_address" ]] || { echo "the stand-in station did not start" >&2; exit 1; }
fi

# One capture: NAME SCREEN STATE SIZE LOOK [TAB]. Writes OUT_DIR/logs/NAME.log.
capture() {
    local name="$1" screen="$2" state="$3" size="$4" look="$5" tab="${6:-}"
    local home
    home="$(mktemp -d)"
    mkdir -p "$home/config" "$home/data" "$home/Music" "$home/runtime"
    chmod 700 "$home/runtime"
    local vars=(SONDRELIX_DEBUG_WAIT="${CAPTURE_WAIT:-1}")
    case "$state" in
        # Choosing a band starts listening too.
        listen) vars=(SONDRELIX_DEBUG_PRESET=fm SONDRELIX_DEBUG_LISTEN= SONDRELIX_DEBUG_FREQ=104.9e6
                      SONDRELIX_DEBUG_WAIT="${CAPTURE_WAIT:-1}") ;;
        scan) vars=(SONDRELIX_DEBUG_START=scan SONDRELIX_DEBUG_WAIT="${CAPTURE_SCAN_WAIT:-8}") ;;
        aircraft) vars=(SONDRELIX_DEBUG_START=aircraft
                        SONDRELIX_DEBUG_WAIT="${CAPTURE_SCAN_WAIT:-8}") ;;
    esac
    if [[ "$screen" == station ]]; then
        vars+=(SONDRELIX_DEBUG_STATION="$station_address" SONDRELIX_DEBUG_STATION_TOKEN=tok-3f9a
               SONDRELIX_DEBUG_STATION_ID=debug)
        case "$tab" in
            # The Live tab while this computer listens through the station.
            Listening) vars+=(SONDRELIX_DEBUG_STATION_TAB=Live SONDRELIX_DEBUG_STATION_LISTEN=104.9
                              SONDRELIX_DEBUG_WAIT="${CAPTURE_SCAN_WAIT:-8}") ;;
            *) vars+=(SONDRELIX_DEBUG_STATION_TAB="${tab:-Live}") ;;
        esac
    fi
    local status=0
    env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/config" \
        XDG_DATA_HOME="$home/data" XDG_MUSIC_DIR="$home/Music" XDG_RUNTIME_DIR="$home/runtime" \
        QT_QPA_PLATFORM=offscreen LD_LIBRARY_PATH="$emulator" \
        SONDRELIX_EMULATOR_SCENE="$root/testing/scenes/demo.scene" \
        SONDRELIX_DEBUG_SCREEN="$screen" SONDRELIX_DEBUG_APPEARANCE="$look" "${vars[@]}" \
        SONDRELIX_DEBUG_SIZE="$size" SONDRELIX_LAYOUT_AUDIT= \
        SONDRELIX_DEBUG_SHOT="$out/$name.png" \
        timeout 90 "$program" >"$out/logs/$name.log" 2>"$out/logs/$name.err" || status=$?
    rm -rf "$home"
    echo "exit $status" >>"$out/logs/$name.log"
}

# Every run as "NAME SCREEN STATE SIZE LOOK [TAB]".
runs=()
for screen in "${screens[@]}"; do
    for state in "${states[@]}"; do
        tabs=("")
        if [[ "$screen" == station ]]; then
            tabs=(Live)
            [[ "$state" == listen ]] && tabs=(Live Listening Activity Recordings Alerts)
        fi
        for tab in "${tabs[@]}"; do
            for size in "${sizes[@]}"; do
                for look in "${looks[@]}"; do
                    name="$screen${tab:+-${tab,,}}-$state-$size-$look"
                    runs+=("$name $screen $state $size $look $tab")
                done
            done
        done
    done
done

# At most $jobs captures at once (the stand-in station is a job too, so wait by process id).
pids=()
for run in "${runs[@]}"; do
    while ((${#pids[@]} >= jobs)); do
        alive=()
        for pid in "${pids[@]}"; do
            kill -0 "$pid" 2>/dev/null && alive+=("$pid")
        done
        pids=("${alive[@]}")
        ((${#pids[@]} >= jobs)) && sleep 0.2
    done
    # shellcheck disable=SC2086
    capture $run &
    pids+=($!)
done
for pid in "${pids[@]}"; do
    wait "$pid" || true
done

status=0
for run in "${runs[@]}"; do
    name="${run%% *}"
    log="$out/logs/$name.log"
    verdict="$(sed -n '/^LAYOUT/,/^[^ L]/p' "$log" | grep -v '^captured\|^exit' || true)"
    echo "$name: ${verdict:-no verdict}"
    if [[ "$verdict" != "LAYOUT OK" ]] || ! grep -q '^exit 0$' "$log"; then
        status=1
    fi
done
exit "$status"
