#!/usr/bin/env bash
# Builds the Debian packages of the last commit twice, from two clones in folders of different names and
# lengths, and compares them: the packages must be the same byte for byte (diffoscope shows any difference).
# Leaves nothing behind unless KEEP=1. Uncommitted changes are not in the clones.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh package maint
work=$(mktemp -d /tmp/postrix-repro.XXXXXX)
if [ "${KEEP:-0}" != 1 ]; then trap 'rm -rf "$work"' EXIT; fi
first="$work/a"
second="$work/second-build-in-a-longer-folder"
for tree in "$first" "$second"; do
  git clone -q --no-hardlinks "$PWD" "$tree"
  bash "$tree/scripts/package.sh" >/dev/null
done
status=0
for deb in "$first"/build-package/debs/*.deb; do
  other="$second/build-package/debs/$(basename "$deb")"
  if cmp -s "$deb" "$other"; then
    echo "same: $(basename "$deb")"
  else
    status=1
    echo "DIFFERENT: $(basename "$deb")"
    diffoscope --text - "$deb" "$other" | head -n 200 || true
  fi
done
# Neither folder's name may be in the programs.
for tree in "$first" "$second"; do
  for deb in "$tree"/build-package/debs/*.deb; do
    root="$work/unpacked/$(basename "$tree")/$(basename "$deb" .deb)"
    mkdir -p "$root"
    dpkg-deb -x "$deb" "$root"
    if grep -rlF "$tree" "$root"; then
      status=1
      echo "build folder $tree named in $(basename "$deb")"
    fi
  done
done
exit $status
