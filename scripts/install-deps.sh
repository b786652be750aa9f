#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Safe to run again: apt-get skips what is already there. Needs root (or sudo) and no stdin.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools
  libcurl4-openssl-dev
  libzip-dev zipcmp zipmerge ziptool zip unzip
  qtkeychain-qt6-dev nlohmann-json3-dev libpugixml-dev
  xvfb xauth x11-utils fonts-dejavu-core imagemagick
  python3-pyftpdlib python3-aiosmtpd tinyproxy vsftpd nginx
  python3-openssl python3-yaml strace chromium git
  dbus dbus-bin gnome-keyring libsecret-tools
  desktop-file-utils appstream dpkg-dev file librsvg2-bin
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
