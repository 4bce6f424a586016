#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts `scripts/run.sh --emulated` under a virtual X server with fresh HOME and XDG folders,
# waits for its window, grabs it, and quits the program with SIGTERM as a session would. Passes
# when the window appeared with a non-empty image, the program exited 0 and saved its settings.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
out="${1:-$root/build/window-check}"
mkdir -p "$out"

home="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

# A display number nobody uses.
display=""
for n in $(seq 91 140); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
        display=":$n"
        break
    fi
done
[ -n "$display" ] || { echo "window-check: no free X display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
    xwininfo -display "$display" -root >/dev/null 2>&1 && break
    sleep 0.1
done

mkdir -p "$home/.config" "$home/.local/share" "$home/Music" "$home/runtime"
chmod 700 "$home/runtime"
env -u WAYLAND_DISPLAY DISPLAY="$display" HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_DATA_HOME="$home/.local/share" XDG_MUSIC_DIR="$home/Music" XDG_RUNTIME_DIR="$home/runtime" \
    SONDRELIX_SKIP_DEPS=1 QT_QPA_PLATFORM=xcb \
    bash scripts/run.sh --emulated >"$out/program.log" 2>&1 &
app_pid=$!

window=""
for _ in $(seq 300); do
    # The shown one among the program's windows named Sondrelix (Qt also keeps a hidden leader).
    for id in $(xwininfo -display "$display" -root -tree 2>/dev/null | awk '/"Sondrelix"/ { print $1 }'); do
        if xwininfo -display "$display" -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
            window="$id"
            break
        fi
    done
    [ -n "$window" ] && break
    if ! kill -0 "$app_pid" 2>/dev/null; then
        echo "window-check: the program ended before its window appeared" >&2
        cat "$out/program.log" >&2
        exit 1
    fi
    sleep 0.1
done
[ -n "$window" ] || { echo "window-check: no window within 30 s" >&2; cat "$out/program.log" >&2; exit 1; }
sleep 1
xwd -display "$display" -id "$window" -out "$out/window.xwd"
[ -s "$out/window.xwd" ] || { echo "window-check: the grab is empty" >&2; exit 1; }

kill -TERM "$app_pid"
code=0
wait "$app_pid" || code=$?
app_pid=""
if [ "$code" -ne 0 ]; then
    echo "window-check: the program exited with $code" >&2
    cat "$out/program.log" >&2
    exit 1
fi
if [ ! -s "$home/.local/share/Sondrelix/settings.json" ]; then
    echo "window-check: the settings were not saved" >&2
    exit 1
fi
echo "window-check: window $window shown, grabbed ($(stat -c %s "$out/window.xwd") bytes), quit cleanly"
