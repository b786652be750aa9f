#!/usr/bin/env bash
# Installs what the build and the program need (no test tools or servers), builds the programs alone into
# build-run/, puts them into portable/ (its workspace lives there beside the program file and survives
# rebuilds) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
# A folder of its own: a build without the tests must not switch them off in the build/ that test.sh uses.
BUILD_DIR=build-run bash scripts/build.sh -DPOSTRIX_TESTS=OFF -DPOSTRIX_BENCH=OFF
cmake --install build-run --prefix portable --component portable >/dev/null
# The marker keeps the workspace beside the program even before the program has made one.
touch portable/portable
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'MSG'
Postrix is built in portable/, but there is no display to show its window on.
Start it on a desktop (portable/postrix), or inside a virtual display:
    xvfb-run -a -s '-screen 0 1280x800x24' portable/postrix
The headless front end works anywhere:  portable/postrix-cli --help
MSG
  exit 2
fi
exec portable/postrix
