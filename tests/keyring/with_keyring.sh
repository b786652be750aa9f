#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring, in a throw-away HOME,
# so the test never touches the real user's keyring.
set -euo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
unset XDG_RUNTIME_DIR
exec dbus-run-session -- bash -c 'printf %s test-unlock | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' keyring "$@"
