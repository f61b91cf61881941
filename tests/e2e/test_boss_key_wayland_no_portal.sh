#!/usr/bin/env bash
# The boss key on a Wayland session where no desktop portal runs at all (the test's bus starts
# none on demand): the X11 grab, as without global shortcuts.
DP_MODE=absent
source "$(dirname "$0")/test_boss_key_wayland_no_shortcuts.sh" "$@"
