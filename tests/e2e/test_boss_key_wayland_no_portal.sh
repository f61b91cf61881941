#!/usr/bin/env bash
# The boss key on a Wayland session where no desktop portal runs at all, on a bus that starts
# none on demand: the X11 grab, as without global shortcuts.
E2E_DBUS_CONFIG="$(readlink -f "$(dirname "$0")")/session-without-services.conf"
export E2E_DBUS_CONFIG
DP_MODE=absent
source "$(dirname "$0")/test_boss_key_wayland_no_shortcuts.sh" "$@"
