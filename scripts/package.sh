#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package build/postrix_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
(cd build && cpack -G DEB >/dev/null)
deb=$(ls -t build/postrix_*.deb | head -n 1)
echo "Built $deb. Install it with:"
echo "    sudo apt-get install ./$deb"
