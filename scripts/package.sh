#!/usr/bin/env bash
# Installs what the build needs, builds the programs hardened and without the tests into build-package/, and
# makes the Debian packages build-package/debs/postrix-cli_<version>_<arch>.deb (the command line and the
# shipped data) and postrix_<version>_<arch>.deb (the window, which needs the first).
#
#   package.sh [--check]      --check: lintian then reports on both packages; any error or warning fails
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
case "${1:-}" in
  "") ;;
  --check) check=true ;;
  *) sed -n '6p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
esac

if $check; then bash scripts/install-deps.sh package maint; else bash scripts/install-deps.sh package; fi
# The last commit's time stamps every file, so the same commit gives the same packages.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
export SOURCE_DATE_EPOCH
# Hardened as Debian builds its programs, with no folder of this machine in them.
BUILD_DIR=build-package bash scripts/build.sh -DPOSTRIX_TESTS=OFF -DPOSTRIX_BENCH=OFF -DPOSTRIX_HARDEN=ON \
  -DPOSTRIX_REPRODUCIBLE=ON
rm -rf build-package/debs
made=$(bash packaging/make-debs.sh build-package build-package/debs)
mapfile -t debs <<<"$made"

if $check; then
  # --fail-on error,warning: lintian's exit status alone says whether it found anything that matters.
  lintian --fail-on error,warning --tag-display-limit 0 "${debs[@]}"
  echo "lintian: no error and no warning"
fi
echo "Built ${debs[*]}. Install them with:"
printf '    sudo apt-get install'
printf ' ./%s' "${debs[@]#"$PWD/"}"
printf '\n'
