#!/bin/sh
# SPDX-License-Identifier: MIT
# run-test.sh HOME_DIR PROGRAM [ARGS...]: runs one test program with a fresh home and XDG folders.
set -e
home="$1"
shift
rm -rf "$home"
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/Music" "$home/Pictures" \
         "$home/Downloads" "$home/tmp"
export HOME="$home"
export XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
export XDG_MUSIC_DIR="$home/Music" XDG_PICTURES_DIR="$home/Pictures" XDG_DOWNLOAD_DIR="$home/Downloads"
export TMPDIR="$home/tmp"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
exec "$@"
