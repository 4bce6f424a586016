#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts a PulseAudio server with a 48 kHz mono null sink ("sondrelix_test") for the audio tests,
# unless a server already answers. Tests that find no server skip with a message.
set -u
if ! command -v pulseaudio >/dev/null 2>&1; then
    echo "pulseaudio is not installed; audio tests will be skipped"
    exit 0
fi
if pactl info >/dev/null 2>&1; then
    pactl list short sinks 2>/dev/null | grep -q sondrelix_test \
        || pactl load-module module-null-sink sink_name=sondrelix_test rate=48000 channels=1 >/dev/null 2>&1
    exit 0
fi
args=(-n --daemonize=yes --exit-idle-time=-1 -L module-native-protocol-unix
      -L "module-null-sink sink_name=sondrelix_test rate=48000 channels=1"
      -L "module-always-sink")
if [ "$(id -u)" -eq 0 ]; then
    args+=(--system=false)
fi
pulseaudio "${args[@]}" >/dev/null 2>&1 || true
for _ in 1 2 3 4 5 6 7 8 9 10; do
    if pactl info >/dev/null 2>&1; then
        pactl set-default-sink sondrelix_test >/dev/null 2>&1 || true
        exit 0
    fi
    sleep 0.3
done
echo "PulseAudio did not start; audio tests will be skipped"
exit 0
