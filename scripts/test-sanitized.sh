#!/usr/bin/env bash
# Builds the GUI tests a second time with AddressSanitizer and UndefinedBehaviorSanitizer (into build-asan/,
# or SANITIZED_BUILD_DIR) and runs them, JOBS at a time (default: every core). A window torn down in the
# wrong order reads freed memory, which an ordinary build lets pass unnoticed.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${SANITIZED_BUILD_DIR:-build-asan}
# Debug: without optimisation the sanitized objects compile in about half the time, and the reports name
# the lines.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPOSTRIX_SANITIZE=ON -DPOSTRIX_BENCH=OFF >/dev/null
# Only what the GUI tests need: the core and GUI libraries, the program (some tests start it) and the tests.
cmake --build "$BUILD_DIR" --parallel "${JOBS:-$(nproc)}" --target gui_tests
cd "$BUILD_DIR"
# Any sanitizer report fails the test it comes from. Leak reports are left out: Qt, fontconfig and the
# platform plugin keep caches for the life of the process, which the leak checker cannot tell from a leak.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest -L gui --output-on-failure --parallel "${JOBS:-$(nproc)}" --timeout 600
