#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a command with a small filesystem of its own: a tmpfs of SIZE (as mount(8) takes it:
# 4m, 512k) mounted at $HOME/small-fs inside a new mount namespace, so the command can fill a
# real disk to the last byte without touching the machine's. The command learns the folder from
# SONDRELIX_SMALL_FS; where no namespace can be made (a user without user namespaces) it runs
# without that variable, and the test says why it skipped.
#   small-fs.sh SIZE <command> [args...]
set -eu
size="$1"
shift
folder="${HOME:?}/small-fs"
mkdir -p "$folder"
# Inside the namespace: $1 the size, $2 the folder, then the command.
mount_and_run='mount -t tmpfs -o "size=$1,mode=0755" tmpfs "$2" && SONDRELIX_SMALL_FS="$2" && export SONDRELIX_SMALL_FS && shift 2 && exec "$@"'
if [ "$(id -u)" = 0 ] && unshare --mount --propagation private true 2>/dev/null; then
    exec unshare --mount --propagation private sh -c \
        "$mount_and_run" small-fs "$size" "$folder" "$@"
fi
if unshare --user --map-root-user --mount --propagation private true 2>/dev/null; then
    exec unshare --user --map-root-user --mount --propagation private sh -c \
        "$mount_and_run" small-fs "$size" "$folder" "$@"
fi
echo "small-fs.sh: no mount namespace can be made here; running without a small filesystem" >&2
exec "$@"
