#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tidy.sh [BUILD_DIR]  runs clang-tidy with the checks of .clang-tidy on the C++ files this change
#                      touches, and fails (listing what it found) when one of them breaks a check.
# "This change" is everything since the merge base with main (committed or not); on main itself,
# or in a clone without a main branch, it is the last commit. With no earlier commit to compare
# with, every file is checked. BUILD_DIR (default build) holds compile_commands.json and the
# generated moc files, so it must have been configured and built.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="${1:-build}"

if [ ! -f "$build/compile_commands.json" ]; then
    echo "tidy.sh: $build/compile_commands.json is missing: configure and build $build first" >&2
    exit 1
fi

base=""
for branch in main origin/main; do
    if git rev-parse -q --verify "$branch^{commit}" >/dev/null; then
        base="$(git merge-base HEAD "$branch" || true)"
        break
    fi
done
if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
    base="$(git rev-parse -q --verify 'HEAD~1^{commit}' || true)"
fi

patterns=('*.cpp' '*.h' '*.hpp' '*.cc' '*.inc')
if [ -n "$base" ]; then
    mapfile -t changed < <(
        git diff --name-only --diff-filter=ACMR "$base" -- "${patterns[@]}"
        git ls-files --others --exclude-standard "${patterns[@]}"
    )
else
    echo "tidy.sh: no earlier commit to compare with; checking every file"
    mapfile -t changed < <(git ls-files "${patterns[@]}")
fi

# A fragment (.inc) has no compile command of its own: the files that include it are checked.
files=()
for f in "${changed[@]}"; do
    case "$f" in
    build*/*) ;;
    *.inc)
        mapfile -t users < <(git grep -l -F "\"$(basename "$f")\"" -- '*.cpp' '*.cc')
        files+=("${users[@]}")
        ;;
    *) files+=("$f") ;;
    esac
done
mapfile -t files < <(printf '%s\n' "${files[@]}" | sed '/^$/d' | sort -u)
if [ "${#files[@]}" -eq 0 ]; then
    echo "tidy.sh: no C++ files changed since ${base:0:12}"
    exit 0
fi

echo "tidy.sh: checking ${#files[@]} file(s) changed since ${base:0:12}"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# The compiler's own warnings are the build's business (-Werror there); only the checks count here.
if ! printf '%s\0' "${files[@]}" \
    | xargs -0 -n 4 -P "$(nproc)" clang-tidy -p "$build" --quiet --extra-arg=-Wno-everything \
        >"$log" 2>&1; then
    grep -E ': (error|warning): ' "$log" | sort -u >&2 || cat "$log" >&2
    echo "tidy.sh: clang-tidy found the problems above; braces can be added with:" >&2
    echo "  clang-tidy -p $build --fix <file>... && bash scripts/format.sh" >&2
    exit 1
fi
