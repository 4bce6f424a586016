#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Captures every screen of the built program through its scripted capture, on the emulated
# receiver with the demo scene, at 1100x720 and at the 860x600 minimum, in light and dark, with
# the layout audit on, in four states of the radio:
#   listen    listening to the demo FM station (104.9 MHz)
#   quiet     listening to an airband channel (124.225 MHz), where silence is normal
#   scan      the band scanner running over the demo band
#   aircraft  watching aircraft on 1090 MHz (the scene's aircraft, decoded as they come)
# and, when CAPTURE_STATES names it, idle: the receiver ready and nothing started (the Listen
# screen's quick start with the log's stations and busy channels).
# A capture run named a screen stays on it, so every screen is shot in every state. The station
# screen is shot against the stand-in station (sx-fake-station, started here on a free port,
# paired under the name it gives itself): its Live tab in every state; while listening also that
# tab listening through the station, and its Activity, Recordings and Alerts tabs. Two shots
# that are not screens, at the 860x600 sizes only (the smallest window is where they crowd):
# "settings", the Settings sheet over the Listen screen, and "banner", the Listen screen with
# the alert banner in (the log's busiest channel on air).
# Each run gets fresh temporary HOME and XDG folders. Missing programs are built first.
#
#   bash scripts/capture-screens.sh OUT_DIR [BUILD_DIR]
#
# Narrow the set with CAPTURE_SCREENS, CAPTURE_STATES, CAPTURE_SIZES and CAPTURE_LOOKS (lists
# separated by blanks); CAPTURE_JOBS runs that many captures at once (2); CAPTURE_WAIT is the
# settle pause in seconds while listening (1), CAPTURE_SCAN_WAIT while scanning or watching
# aircraft (8, so that the scanner and the aircraft list have something to show).
#
# A size written WxH@FROM (1100x720@1400x900) is taken after the window has been FROM first, so
# the image shows the layout after a resize (up and back down) rather than the first one.
#
# CAPTURE_DATA lists the data sets (fresh by default): "fresh" starts from empty folders, as a
# new user does; "lived-in" from the folders of a program used for a while (sx-lived-in: a week of
# activity with named FM stations, five busy voice channels and long transmitter names, sixty
# recordings), with the stand-in station's long name and detail text and, on the activity
# screen, the busiest airband channel selected.
#
# Images go to OUT_DIR/<screen>-<state>-<size>-<look>.png (with "-lived-in" at the end for that
# data set) and each run's printed lines to OUT_DIR/logs/. Prints every run's verdict with every
# finding; exits 1 when a run fails or its layout audit reports a problem.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:?usage: capture-screens.sh OUT_DIR [BUILD_DIR]}"
build="${2:-$root/build}"
program="$build/main/sondrelix"
emulator="$build/testing/emulator/lib"
station_program="$build/tests/support/fake_station/sx-fake-station"
screens=(${CAPTURE_SCREENS:-home listen scanner aircraft activity transmitters library map station
          settings banner})
states=(${CAPTURE_STATES:-listen quiet scan aircraft})
sizes=(${CAPTURE_SIZES:-1100x720 860x600})
looks=(${CAPTURE_LOOKS:-light dark})
datasets=(${CAPTURE_DATA:-fresh})
jobs="${CAPTURE_JOBS:-2}"
lived_in_program="$build/testing/lived_in/sx-lived-in"

missing=()
[[ -x "$program" ]] || missing+=(sondrelix)
[[ -e "$emulator/libusb-1.0.so.0" ]] || missing+=(msi_emulator_shared)
if [[ " ${screens[*]} " == *" station "* && ! -x "$station_program" ]]; then
    missing+=(sx-fake-station)
fi
if [[ " ${datasets[*]} " == *" lived-in "* && ! -x "$lived_in_program" ]]; then
    missing+=(sx-lived-in)
fi
if ((${#missing[@]})); then
    cmake --build "$build" -j "$jobs" --target "${missing[@]}"
fi
mkdir -p "$out/logs"

# The lived-in folders, made once and copied into each run's home.
lived_in="$out/lived-in-data"
if [[ " ${datasets[*]} " == *" lived-in "* ]]; then
    rm -rf "$lived_in"
    "$lived_in_program" "$lived_in/data/Sondrelix" "$lived_in/Music/Sondrelix Recordings"
fi

# The stand-in stations, for the station screen: one per data set.
station_pids=()
cleanup() {
    for pid in "${station_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT
declare -A station_address=()
declare -A station_name=()
if [[ " ${screens[*]} " == *" station "* ]]; then
    for dataset in "${datasets[@]}"; do
        scene=alerts
        [[ "$dataset" == lived-in ]] && scene=lived-in
        "$station_program" --port 0 --scene "$scene" >"$out/logs/station-$dataset.txt" 2>&1 &
        station_pids+=($!)
        address=""
        for _ in $(seq 50); do
            address="$(grep -o '127\.0\.0\.1:[0-9]*' "$out/logs/station-$dataset.txt" || true)"
            [[ -n "$address" ]] && break
            sleep 0.1
        done
        [[ -n "$address" ]] || { echo "the stand-in station did not start" >&2; exit 1; }
        station_address[$dataset]="$address"
        # Its first line: Fake station "NAME" on ADDRESS, ...
        station_name[$dataset]="$(sed -n 's|^Fake station "\(.*\)" on http://127\.0\.0\.1:.*|\1|p' \
            "$out/logs/station-$dataset.txt" | head -n 1)"
    done
fi

# One capture: NAME SCREEN STATE SIZE LOOK DATASET [TAB]. Writes OUT_DIR/logs/NAME.log.
capture() {
    local name="$1" screen="$2" state="$3" size="$4" look="$5" dataset="$6" tab="${7:-}"
    local home
    home="$(mktemp -d)"
    mkdir -p "$home/config" "$home/data" "$home/Music" "$home/runtime"
    chmod 700 "$home/runtime"
    if [[ "$dataset" == lived-in ]]; then
        cp -R "$lived_in/data" "$lived_in/Music" "$home/"
    fi
    local vars=(SONDRELIX_DEBUG_WAIT="${CAPTURE_WAIT:-1}")
    case "$state" in
        # Choosing a band starts listening too.
        listen) vars=(SONDRELIX_DEBUG_PRESET=fm SONDRELIX_DEBUG_LISTEN= SONDRELIX_DEBUG_FREQ=104.9e6
                      SONDRELIX_DEBUG_WAIT="${CAPTURE_WAIT:-1}") ;;
        quiet) vars=(SONDRELIX_DEBUG_PRESET=air SONDRELIX_DEBUG_LISTEN= SONDRELIX_DEBUG_FREQ=124.225e6
                     SONDRELIX_DEBUG_WAIT="${CAPTURE_WAIT:-1}") ;;
        scan) vars=(SONDRELIX_DEBUG_START=scan SONDRELIX_DEBUG_WAIT="${CAPTURE_SCAN_WAIT:-8}") ;;
        aircraft) vars=(SONDRELIX_DEBUG_START=aircraft
                        SONDRELIX_DEBUG_WAIT="${CAPTURE_SCAN_WAIT:-8}") ;;
    esac
    case "$screen" in
        settings) vars+=(SONDRELIX_DEBUG_SHEET=settings); screen=listen ;;
        banner) vars+=(SONDRELIX_DEBUG_BANNER=); screen=listen ;;
    esac
    if [[ "$screen" == activity && "$dataset" == lived-in ]]; then
        vars+=(SONDRELIX_DEBUG_CHANNEL=124225000)
    fi
    # WxH@FROM: the window is FROM first.
    if [[ "$size" == *@* ]]; then
        vars+=(SONDRELIX_DEBUG_SIZE_FROM="${size#*@}")
        size="${size%@*}"
    fi
    if [[ "$screen" == station ]]; then
        vars+=(SONDRELIX_DEBUG_STATION="${station_address[$dataset]}"
               SONDRELIX_DEBUG_STATION_TOKEN=tok-3f9a SONDRELIX_DEBUG_STATION_ID=debug
               SONDRELIX_DEBUG_STATION_NAME="${station_name[$dataset]}")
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

# Every run as "NAME SCREEN STATE SIZE LOOK DATASET [TAB]".
runs=()
for dataset in "${datasets[@]}"; do
    for screen in "${screens[@]}"; do
        for state in "${states[@]}"; do
            tabs=("")
            if [[ "$screen" == station ]]; then
                tabs=(Live)
                [[ "$state" == listen ]] && tabs=(Live Listening Activity Recordings Alerts)
            fi
            for tab in "${tabs[@]}"; do
                for size in "${sizes[@]}"; do
                    if [[ "$screen" == settings || "$screen" == banner ]] \
                        && [[ "${size%@*}" != 860x600 ]]; then
                        continue
                    fi
                    for look in "${looks[@]}"; do
                        name="$screen${tab:+-${tab,,}}-$state-${size/@/-after-}-$look"
                        [[ "$dataset" == fresh ]] || name+="-$dataset"
                        runs+=("$name $screen $state $size $look $dataset $tab")
                    done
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
