#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# format.sh         rewrites every tracked C/C++ file with clang-format
# format.sh --check fails (and lists the files) when the formatter would change one
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.c' '*.h' '*.cpp' '*.hpp' '*.cc')
[ "${#files[@]}" -gt 0 ] || exit 0
if [ "${1:-}" = "--check" ]; then
    bad=()
    for f in "${files[@]}"; do
        if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
            bad+=("$f")
        fi
    done
    if [ "${#bad[@]}" -gt 0 ]; then
        echo "clang-format would change: ${bad[*]}"
        echo "run: bash scripts/format.sh"
        exit 1
    fi
else
    # One file per call: clang-format 14 can crash when it formats many files in one process.
    printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$(nproc)" clang-format -i
fi
