#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: core, GUI (offscreen) and end-to-end; then the GUI
# tests once more in a sanitized build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh all
# On, whatever an earlier configure of build/ chose.
bash scripts/build.sh -DPOSTRIX_TESTS=ON -DPOSTRIX_BENCH=ON
cd build
# The keyring test starts its own D-Bus session and gnome-keyring; nothing else needs a display.
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
cd ..
bash scripts/test-sanitized.sh
