#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a command on what looks to it like a machine without a sound server: PulseAudio clients
# (the program's among them) are pointed at a socket that does not exist, in a runtime folder
# of their own, and may not start a server themselves. A server the machine runs for other tests
# stays where it is, unseen. The command learns it runs so from SONDRELIX_NO_SOUND_SERVER.
#   no-sound-server.sh <command> [args...]
set -eu
folder="${HOME:?}/no-sound-server"
mkdir -p "$folder"
printf 'autospawn = no\n' > "$folder/client.conf"
PULSE_SERVER="unix:$folder/native"
PULSE_CLIENTCONFIG="$folder/client.conf"
PULSE_RUNTIME_PATH="$folder"
SONDRELIX_NO_SOUND_SERVER=1
export PULSE_SERVER PULSE_CLIENTCONFIG PULSE_RUNTIME_PATH SONDRELIX_NO_SOUND_SERVER
exec "$@"
