#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a command that is refused what file permissions refuse, as an ordinary user is. As root
# (CI), it drops the two capabilities that let root read and write past a file's mode
# (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) for the command and everything it starts; the user
# stays root, so the build tree stays readable. As anyone else it only runs the command.
#   no-file-override.sh <command> [args...]
set -eu
if [ "$(id -u)" = 0 ]; then
    exec setpriv --inh-caps=-dac_override,-dac_read_search \
        --bounding-set=-dac_override,-dac_read_search -- "$@"
fi
exec "$@"
