#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a command with its own DNS-SD world: to be started as PID 1 of new network, mount and PID
# namespaces (unshare --net --mount --pid --fork). Brings up loopback with multicast, hides /run
# under a tmpfs, starts a system bus and avahi-daemon configured from this folder (IPv4, lo
# only, no chroot), then runs the command. Everything it started ends with the namespace.
#   private-network.sh <command> [args...]
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
ip link set lo up
ip link set lo multicast on
mount -t tmpfs -o mode=0755 tmpfs /run
mkdir -p /run/dbus /run/avahi-daemon
dbus-daemon --config-file="$here/dbus-system.conf" --fork --nopidfile
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/dbus/system_bus_socket
avahi-daemon --file="$here/avahi-daemon.conf" --no-drop-root --no-chroot --no-rlimits \
    --no-proc-title --daemonize
# The daemon answers once it has taken its name on the bus.
for _ in $(seq 1 100); do
    if avahi-browse --all --terminate >/dev/null 2>&1; then
        break
    fi
    sleep 0.05
done
exec "$@"
