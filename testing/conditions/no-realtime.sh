#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a command whose threads cannot take a real-time scheduling policy, as an ordinary user's
# cannot: the receiver's USB thread then competes with every other thread of a busy machine. As
# root (CI) it drops CAP_SYS_NICE for the command and everything it starts; in any case it sets
# the real-time priority limit to 0.
#   no-realtime.sh <command> [args...]
set -eu
if [ "$(id -u)" = 0 ]; then
    exec prlimit --rtprio=0:0 -- setpriv --inh-caps=-sys_nice --bounding-set=-sys_nice -- "$@"
fi
exec prlimit --rtprio=0:0 -- "$@"
