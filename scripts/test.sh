#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up a fresh machine and runs every test:
#   1. installs the Debian packages (scripts/install-deps.sh),
#   2. starts the services the tests use (a PulseAudio server with a 48 kHz null sink),
#   3. builds (Release, -Werror under CI), runs clang-tidy (.clang-tidy) on the C++ files changed
#      since main or, on main, in the last commit (scripts/tidy.sh), and runs the whole suite,
#   4. rebuilds the receiver library and model tests under AddressSanitizer + UBSan and runs them,
#   5. rebuilds the receiver library and the engine under ThreadSanitizer and runs their threaded
#      tests (label tsan),
#   6. starts the program (scripts/run.sh --emulated) under Xvfb, grabs its window and quits it.
# Tests labelled "long" (soaks) are left out; run them with: ctest --test-dir build -L long
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh

# ccache: paths inside the checkout are made relative, so another clone reuses the cache.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros,include_file_mtime,include_file_ctime}"
ccache --max-size=10G >/dev/null 2>&1 || true

bash scripts/start-test-services.sh || echo "note: test services could not all be started"

# The format check. install-deps.sh installs clang-format; a machine without it skips the check
# with a note, except under CI, where a missing formatter is a failure.
if command -v clang-format >/dev/null 2>&1; then
    bash scripts/format.sh --check
elif [ "${CI:-}" = "true" ]; then
    echo "test.sh: clang-format is missing, so the format check cannot run" >&2
    exit 1
else
    echo "note: clang-format is missing; the format check is skipped"
fi

jobs="$(nproc)"
werror=OFF
if [ "${CI:-}" = "true" ]; then
    werror=ON
fi

configure() {
    local dir="$1"
    shift
    cmake -S . -B "$dir" -G Ninja -DSONDRELIX_WERROR="$werror" "$@" >/dev/null
}

echo "== Release build"
configure build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"

status=0
echo "== clang-tidy on the C++ files of this change"
# Uses the Release build's compile_commands.json and generated files. Like the format check: a
# machine without clang-tidy skips it with a note, except under CI, where that is a failure.
if command -v clang-tidy >/dev/null 2>&1; then
    bash scripts/tidy.sh build || status=1
elif [ "${CI:-}" = "true" ]; then
    echo "test.sh: clang-tidy is missing, so the clang-tidy check cannot run" >&2
    exit 1
else
    echo "note: clang-tidy is missing; the clang-tidy check is skipped"
fi

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
# The sanitizer run covers the receiver library, the engine and the models: no widgets, no
# benchmarks, and line tables only (-g1), which keeps this build about half the size.
configure build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONDRELIX_SANITIZE=ON -DSONDRELIX_BUILD_BENCH=OFF \
    -DSONDRELIX_BUILD_UI=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
cmake --build build-asan -j "$jobs"

echo "== ThreadSanitizer build (receiver library, engine)"
# Only the tests labelled tsan are built (target sondrelix_tsan_tests): the receiver library's and
# the engine's threaded tests, with sondrelix_core but no widgets and no benchmarks.
# Line tables only (-g1): reports keep their file:line, the build stays small.
configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONDRELIX_TSAN=ON -DSONDRELIX_BUILD_UI=OFF \
    -DSONDRELIX_BUILD_BENCH=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
cmake --build build-tsan -j "$jobs" --target sondrelix_tsan_tests

echo "== ThreadSanitizer tests"
# Qt is not built with ThreadSanitizer: cmake/tsan.supp says which of its own frames are excused.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/cmake/tsan.supp" \
    ctest --test-dir build-tsan -L tsan -LE long --output-on-failure -j "$jobs" || status=1
echo "== Sanitizer tests"
# Tests labelled realtime scan the emulated receiver against the clock; slowed down several times
# by the sanitizer they measure the machine rather than the code, so they run in the Release pass.
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir build-asan -L 'lib|dsp|driver|engine|model' -LE 'long|realtime' --output-on-failure -j "$jobs" || status=1
echo "== All tests (Release)"
ctest --test-dir build -LE long --output-on-failure -j "$jobs" || status=1
echo "== Receiver kernel tests on the baseline path (as on a CPU without AVX2)"
MSI_FORCE_BASELINE=1 ctest --test-dir build \
    -R '^dsp_((modes|demod|spectrum|detect|edges|nonfinite|rds|programme_signals|vector_paths)_test|alloc_itest)$' \
    --output-on-failure -j "$jobs" || status=1
echo "== The program on the emulated receiver under a virtual X server"
bash scripts/window-check.sh || status=1
exit "$status"
