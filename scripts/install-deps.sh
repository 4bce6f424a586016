#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs every Debian package that the build, the tests and the program need.
# Safe to run again: packages already present are left alone.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

PACKAGES=(
    # toolchain
    build-essential cmake ninja-build ccache pkg-config git clang-14 libclang-rt-14-dev clang-format
    clang-tidy
    # receiver library
    libusb-1.0-0-dev libfftw3-dev
    # application
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
    nlohmann-json3-dev libavahi-client-dev qtkeychain-qt6-dev
    libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
    # the sound output: the PulseAudio client library (PipeWire serves the same protocol)
    libpulse-dev
    libpocketsphinx-dev pocketsphinx-en-us
    fonts-inter fonts-dejavu-core python3-fonttools
    # the aircraft map's base layer: Micro World Data Bank II (public domain), data files only
    marble-qt-data
    # tests and benchmarks
    libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev
    pulseaudio pulseaudio-utils sox dbus gnome-keyring locales tzdata
    # the program started under a virtual X server, seen and grabbed (scripts/test.sh)
    xvfb x11-utils x11-apps
    # sheets and dialogs checked under a window manager that frames them (shell_window_manager_itest),
    # their frames read from the X server; the screenshot of such a desktop (ImageMagick's import)
    openbox libxcb1-dev imagemagick
    # the speech test reads the LibriVox utterances of this package
    pocketsphinx-testdata
    # station discovery tests: a private avahi-daemon on loopback in a network namespace
    avahi-daemon avahi-utils iproute2
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Tests check that numbers stay locale-independent under a German locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    if [ -f /etc/locale.gen ]; then
        $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
        grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
        $SUDO locale-gen >/dev/null
    fi
fi

# Gives the logged-in user access to the receiver (USB 1df7:2500).
RULE_SRC="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/99-sondrelix.rules"
RULE_DST=/etc/udev/rules.d/99-sondrelix.rules
if [ -f "$RULE_SRC" ] && [ -d /etc/udev/rules.d ] && ! cmp -s "$RULE_SRC" "$RULE_DST"; then
    $SUDO install -m 0644 "$RULE_SRC" "$RULE_DST"
    if command -v udevadm >/dev/null 2>&1; then
        $SUDO udevadm control --reload-rules >/dev/null 2>&1 || true
        $SUDO udevadm trigger --attr-match=idVendor=1df7 >/dev/null 2>&1 || true
    fi
fi
