#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a command on a desktop of its own with a real window manager: a virtual X server (Xvfb,
# 1400x900, on a display number it picks itself) and openbox, which draws a frame with a title bar
# around every window, as a user's desktop does. The command runs on Qt's xcb platform and learns
# it runs so from SONDRELIX_WINDOW_MANAGER. Where the server or the window manager cannot start,
# the command still runs, with SONDRELIX_NO_WINDOW_MANAGER saying why (a test skips with it).
#   window-manager.sh <command> [args...]
set -u
folder="${HOME:?}/window-manager"
mkdir -p "$folder"
server=""
manager=""
finish() {
    [ -n "$manager" ] && kill "$manager" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null
    wait 2>/dev/null
}
trap finish EXIT
trap 'exit 143' TERM INT

# Waits up to 30 s for a condition (a shell command) to hold.
await() {
    tries=300
    while ! eval "$1" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

why=""
for program in Xvfb openbox xprop; do
    command -v "$program" >/dev/null 2>&1 || why="$program is not installed"
done
if [ -z "$why" ]; then
    # The server writes the display number it took once it accepts clients.
    : >"$folder/display"
    Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$folder/display" \
        >"$folder/xvfb.log" 2>&1 &
    server=$!
    if await "test -s '$folder/display' || ! kill -0 $server"; then
        display=":$(head -n 1 "$folder/display")"
    fi
    if [ "${display:-:}" = ":" ]; then
        why="the virtual X server did not start (see $folder/xvfb.log)"
    fi
fi
if [ -z "$why" ]; then
    DISPLAY="$display" openbox --sm-disable >"$folder/openbox.log" 2>&1 &
    manager=$!
    # A window manager at work names its check window on the root window.
    if ! await "DISPLAY='$display' xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"; then
        why="openbox did not take the display (see $folder/openbox.log)"
    fi
fi

if [ -n "$why" ]; then
    echo "window-manager.sh: $why" >&2
    SONDRELIX_NO_WINDOW_MANAGER="$why"
    export SONDRELIX_NO_WINDOW_MANAGER
    "$@"
    exit $?
fi
env -u WAYLAND_DISPLAY DISPLAY="$display" QT_QPA_PLATFORM=xcb SONDRELIX_WINDOW_MANAGER=openbox "$@"
