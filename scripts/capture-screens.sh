#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Captures every screen of the built program through its scripted capture, on the emulated
# receiver tuned to the demo FM station, at 1100x720 and at the minimum size, in light and dark,
# with the layout audit on. Every screen is shot while the radio listens to that station (a
# capture run named a screen stays on it). Each run gets fresh temporary HOME and XDG folders.
#
#   bash scripts/capture-screens.sh OUT_DIR [BUILD_DIR]
#
# Prints each run's verdict; exits 1 when a run fails or its layout audit reports a problem.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:?usage: capture-screens.sh OUT_DIR [BUILD_DIR]}"
build="${2:-$root/build}"
program="$build/main/sondrelix"
mkdir -p "$out"
status=0
for screen in home listen scanner aircraft activity transmitters library map station; do
    for size in 1100x720 860x600; do
        for look in light dark; do
            home="$(mktemp -d)"
            mkdir -p "$home/config" "$home/data" "$home/Music" "$home/runtime"
            chmod 700 "$home/runtime"
            shot="$out/$screen-$size-$look.png"
            # Choosing a band starts listening too.
            listen=(SONDRELIX_DEBUG_PRESET=fm SONDRELIX_DEBUG_LISTEN=)
            log="$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/config" \
                XDG_DATA_HOME="$home/data" XDG_MUSIC_DIR="$home/Music" XDG_RUNTIME_DIR="$home/runtime" \
                QT_QPA_PLATFORM=offscreen LD_LIBRARY_PATH="$build/testing/emulator/lib" \
                SONDRELIX_EMULATOR_SCENE="$root/testing/scenes/demo.scene" \
                SONDRELIX_DEBUG_SCREEN="$screen" SONDRELIX_DEBUG_APPEARANCE="$look" \
                SONDRELIX_DEBUG_FREQ=104.9e6 "${listen[@]}" \
                SONDRELIX_DEBUG_SIZE="$size" SONDRELIX_DEBUG_WAIT="${CAPTURE_WAIT:-1}" \
                SONDRELIX_LAYOUT_AUDIT= SONDRELIX_DEBUG_SHOT="$shot" \
                timeout 60 "$program" 2>/dev/null)" || status=1
            rm -rf "$home"
            verdict="$(printf '%s\n' "$log" | grep -A20 '^LAYOUT' | grep -v '^captured' || true)"
            echo "$screen $size $look: $verdict"
            case "$verdict" in
                "LAYOUT OK") ;;
                *) status=1 ;;
            esac
        done
    done
done
exit "$status"
