#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a command on a desktop where nothing opens folders: a private session bus that can start
# no service (so no file manager answers org.freedesktop.FileManager1), and a PATH holding none of
# the launchers Qt looks for to open a folder (xdg-open and the desktops' own), with the variables
# that name a browser or a desktop unset. The command learns it runs so from
# SONDRELIX_NO_FILE_MANAGER; without dbus-run-session it runs as it is, without that variable.
#   no-file-manager.sh <command> [args...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v dbus-run-session >/dev/null 2>&1; then
    echo "no-file-manager.sh: dbus-run-session is missing; running on this desktop as it is" >&2
    exec "$@"
fi
exec dbus-run-session --config-file="$here/bare-session-bus.conf" -- \
    env -u BROWSER -u DEFAULT_BROWSER -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION \
        -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
        PATH=/nonexistent/sondrelix-no-launchers SONDRELIX_NO_FILE_MANAGER=1 "$@"
