#!/usr/bin/env bash
# Configures and builds Postrix into build/ (or BUILD_DIR), Release with debug info unless BUILD_TYPE says
# otherwise, JOBS compilers at once (default: every core); further arguments go to the configure step
# (-DPOSTRIX_TESTS=OFF, say).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
cmake --build "$BUILD_DIR" --parallel "${JOBS:-$(nproc)}"
