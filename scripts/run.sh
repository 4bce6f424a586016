#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts Sondrelix from this checkout: installs what is missing (scripts/install-deps.sh), builds
# Release, installs a desktop entry and icon for the current user, and runs the program.
#
#   bash scripts/run.sh              on the receiver that is plugged in
#   bash scripts/run.sh --emulated   on the emulated receiver with a demo band (no hardware needed);
#                                    also builds the stand-in station (tests/support/fake_station)
#
# Further arguments go to the program. Needs a display (X11 or Wayland).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

emulated=0
args=()
for arg in "$@"; do
    case "$arg" in
        --emulated) emulated=1 ;;
        -h|--help)
            sed -n '3,10p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
            exit 0
            ;;
        *) args+=("$arg") ;;
    esac
done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: there is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
    echo "run.sh: start it from a desktop session, or under a virtual X server (xvfb-run bash scripts/run.sh)." >&2
    exit 1
fi

if [ "${SONDRELIX_SKIP_DEPS:-}" != "1" ]; then
    bash scripts/install-deps.sh
fi

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros,include_file_mtime,include_file_ctime}"
build="${SONDRELIX_BUILD_DIR:-build}"
targets=(sondrelix)
if [ "$emulated" = 1 ]; then
    # The emulated receiver, and the stand-in station to try the station client against (the
    # README says how to start it).
    targets+=(msi_emulator_shared sx-fake-station)
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
jobs="${SONDRELIX_JOBS:-$(nproc)}"
echo "run.sh: building ${targets[*]} (Release) in $build"
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

program="$root/$build/main/sondrelix"

# A desktop entry and icon for this user, so the program shows up in the desktop's launcher.
data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
mkdir -p "$data_home/applications" "$data_home/icons/hicolor/scalable/apps"
install -m 0644 data/sondrelix.svg "$data_home/icons/hicolor/scalable/apps/sondrelix.svg"
entry="$data_home/applications/sondrelix.desktop"
tmp_entry="$(mktemp "$data_home/applications/.sondrelix.XXXXXX")"
# The Exec key quotes the path as the desktop entry format asks (\, ", ` and $ escaped).
quoted="$(printf '%s' "$program" | sed -e 's/[\\"`$]/\\&/g')"
EXEC_LINE="\"$quoted\"" awk '{ i = index($0, "@EXEC@"); if (i) $0 = substr($0, 1, i - 1) ENVIRON["EXEC_LINE"] substr($0, i + 6); print }' \
    data/sondrelix.desktop.in >"$tmp_entry"
chmod 0644 "$tmp_entry"
mv -f "$tmp_entry" "$entry"
command -v update-desktop-database >/dev/null 2>&1 && update-desktop-database -q "$data_home/applications" || true

if [ "$emulated" = 1 ]; then
    export LD_LIBRARY_PATH="$root/$build/testing/emulator/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
    export SONDRELIX_EMULATOR_SCENE="${SONDRELIX_EMULATOR_SCENE:-$root/testing/scenes/demo.scene}"
    echo "run.sh: starting Sondrelix on the emulated receiver ($SONDRELIX_EMULATOR_SCENE)"
else
    echo "run.sh: starting Sondrelix"
fi
exec "$program" ${args[@]+"${args[@]}"}
