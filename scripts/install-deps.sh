#!/usr/bin/env bash
# Installs the Debian packages one purpose needs, skipping what is already there. Needs root (or sudo), no stdin.
#
#   install-deps.sh [run|package|test|maint|all]...     (no argument: all, which is what scripts/test.sh needs)
#
#   run      build and start the program
#   package  make its Debian packages (scripts/package.sh)
#   test     run every test: the test frameworks and the servers the tests start on loopback
#   maint    the maintainer's tools: the picture and icon generators, lintian, diffoscope
#
# Every purpose brings "run" with it. A test server (vsftpd, tinyproxy) installed here is left disabled and
# stopped: the tests start their own instances on free ports, and a machine gains no listening service.
set -euo pipefail

RUN=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools
  libcurl4-openssl-dev libzip-dev
  qtkeychain-qt6-dev nlohmann-json3-dev libpugixml-dev
  # To start the window without a desktop, inside a virtual display (scripts/start.sh says how).
  xvfb xauth
)
PACKAGE=(dpkg-dev file)
TEST=(
  libgtest-dev libgmock-dev libbenchmark-dev
  zipcmp zipmerge ziptool zip unzip
  x11-utils fonts-dejavu-core man-db
  python3-pyftpdlib python3-aiosmtpd python3-openssl tinyproxy vsftpd
  python3-yaml git fish zsh
  strace chromium
  dbus dbus-bin gnome-keyring libsecret-tools
  desktop-file-utils appstream
  "${PACKAGE[@]}"
)
MAINT=(imagemagick librsvg2-bin lintian diffoscope-minimal "${PACKAGE[@]}")
# Packages that start a system service when installed.
SERVICES=(vsftpd tinyproxy)

usage() {
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

wanted=("${RUN[@]}")
[ $# -gt 0 ] || set -- all
for purpose in "$@"; do
  case "$purpose" in
    run) ;;
    package) wanted+=("${PACKAGE[@]}") ;;
    test) wanted+=("${TEST[@]}") ;;
    maint) wanted+=("${MAINT[@]}") ;;
    all) wanted+=("${PACKAGE[@]}" "${TEST[@]}" "${MAINT[@]}") ;;
    -h | --help) usage ;;
    *) echo "install-deps: unknown purpose '$purpose'" >&2; usage ;;
  esac
done

missing=()
for p in "${wanted[@]}"; do
  # A package named twice is asked for once.
  [[ " ${missing[*]} " == *" $p "* ]] && continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages for $* present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# While apt installs, no service may start: a policy-rc.d that says no to every start, unless the machine
# already has one (a container image often does), which is then left as it is.
# (POSTRIX_POLICY_RC_D names another file, for this script's own test.)
POLICY=${POSTRIX_POLICY_RC_D:-/usr/sbin/policy-rc.d}
if [ ! -e "$POLICY" ]; then
  printf '#!/bin/sh\n# Left by install-deps.sh while it installs; no service starts meanwhile.\nexit 101\n' |
    $SUDO tee "$POLICY" >/dev/null
  $SUDO chmod 755 "$POLICY"
  trap '$SUDO rm -f "$POLICY"' EXIT
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null

# The policy kept them from starting; they must not start at the next boot either.
for service in "${SERVICES[@]}"; do
  [[ " ${missing[*]} " == *" $service "* ]] || continue
  if [ -d /run/systemd/system ]; then
    $SUDO systemctl disable --now "$service" || true
  else
    # No systemd running (a container, a chroot): nothing started, and the boot links go all the same.
    # (The init scripts' stop is left alone: it would end the tests' own copies of the server too.)
    if command -v systemctl >/dev/null; then $SUDO systemctl disable "$service" >/dev/null 2>&1 || true; fi
    if [ -e "/etc/init.d/$service" ]; then $SUDO update-rc.d "$service" disable >/dev/null 2>&1 || true; fi
  fi
  echo "install-deps: $service installed, disabled and not running (the tests start their own)"
done
