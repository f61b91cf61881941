# shellcheck shell=bash
# Helpers for the Wayland boss-key tests, sourced after harness.sh: the desktop portal's real
# front end (xdg-desktop-portal) on the test's private bus, with our test back end for global
# shortcuts (shortcuts_portal.py) behind it or none.

DP_BACKEND_NAME=org.freedesktop.impl.portal.desktop.mrvqtest
DP_RECORD="$E2E_TMP/shortcuts.txt"

# True when $1 has an owner on the session bus.
dp_owned() {
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}

# Starts the portal's front end, which picks its back ends from the .portal files in a folder of
# its own: with $1 = shortcuts, our back end is started first and offered for global shortcuts
# on the desktop "mrvqtest"; with $1 = none, the folder is empty (a desktop whose portal has no
# global shortcuts); with $1 = absent, no portal runs at all (on a bus that starts none). The
# program is then told that its desktop is "mrvqtest", in a Wayland session.
dp_start() {
  local dir="$E2E_TMP/portals"
  if [[ $1 == absent ]]; then
    ! dp_owned org.freedesktop.portal.Desktop || e2e_fail "a desktop portal runs on the test's bus"
    export XDG_CURRENT_DESKTOP=mrvqtest XDG_SESSION_TYPE=wayland
    return 0
  fi
  mkdir -p "$dir"
  : >"$DP_RECORD"
  if [[ $1 == shortcuts ]]; then
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/shortcuts_portal.py" "$DP_BACKEND_NAME" \
      "$DP_RECORD" 2>"$E2E_TMP/backend.err" &
    E2E_PIDS+=($!)
    e2e_wait_for 30 grep -q '^ready' "$DP_RECORD" ||
      e2e_fail "the test back end did not start: $(cat "$E2E_TMP/backend.err")"
    printf '[portal]\nDBusName=%s\nInterfaces=org.freedesktop.impl.portal.GlobalShortcuts\nUseIn=mrvqtest\n' \
      "$DP_BACKEND_NAME" >"$dir/mrvqtest.portal"
  fi
  XDG_DESKTOP_PORTAL_DIR="$dir" XDG_CURRENT_DESKTOP=mrvqtest /usr/libexec/xdg-desktop-portal \
    >"$E2E_TMP/xdp.log" 2>&1 &
  E2E_PIDS+=($!)
  e2e_wait_for 30 dp_owned org.freedesktop.portal.Desktop ||
    e2e_fail "the portal's front end did not start: $(cat "$E2E_TMP/xdp.log")"
  export XDG_CURRENT_DESKTOP=mrvqtest XDG_SESSION_TYPE=wayland
}

# Calls control $1 of the test back end with the arguments $2...
dp_control() {
  gdbus call --session -d "$DP_BACKEND_NAME" -o /org/freedesktop/portal/desktop \
    -m "org.mrvq.TestPortal.$1" "${@:2}" >/dev/null || e2e_fail "the test back end did not take $1"
}

# True when the back end's record has a line matching the extended regular expression $1.
dp_recorded() { grep -Eq -- "$1" "$DP_RECORD"; }
# Waits up to $2 s (default 30) for such a line.
dp_wait_recorded() { e2e_wait_for "${2:-30}" dp_recorded "$1"; }
# How many lines match $1.
dp_count() { grep -Ec -- "$1" "$DP_RECORD" || true; }
