#!/usr/bin/env bash
# The boss key on a Wayland session whose desktop portal offers no global shortcuts (or, with
# DP_MODE=absent, where no portal runs at all): the program falls back to the X11 grab. F10 hides
# and shows the game window, and a new key from the boss-key dialog is taken at once, without
# waiting for an answer that cannot come.
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/launcher_windows.sh"
source "$(dirname "$0")/game_windows.sh"
source "$(dirname "$0")/desktop_portal.sh"
e2e_start
e2e_start_portal
dp_start "${DP_MODE:-none}"
ini="$E2E_APP_DIR/static.ini"

gw_enter_game_as_guest 2
e2e_focus "$game"
e2e_key F10
lw_expect_mapped "$game" no "F10"
e2e_key F10
lw_expect_mapped "$game" yes "F10 again"

e2e_click_at "$game" $((1920 - 128)) 20
dialog=$(e2e_wait_window 老板键 30) || e2e_fail "no boss-key dialog"
dialog_has_keyboard() { [[ "$(xdotool getactivewindow 2>/dev/null)" == "$dialog" ]]; }
e2e_wait_for 30 dialog_has_keyboard || e2e_fail "the boss-key dialog did not take the keyboard"
e2e_key ctrl+F11
e2e_click_at "$dialog" 269 83
# Far sooner than the portal's deadline.
e2e_wait_gone "$dialog" 10 || e2e_fail "OK did not close the dialog"
e2e_focus "$game"
e2e_key ctrl+F11
lw_expect_mapped "$game" no "Ctrl+F11"
e2e_key ctrl+F11
lw_expect_mapped "$game" yes "Ctrl+F11 again"

e2e_close "$game"
box=$(e2e_wait_window 退出提示 30) || e2e_fail "no leave question"
e2e_focus "$box"
xdotool key Return
lw_expect_mapped "$launcher" yes "after the game"
e2e_close "$launcher"
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end"
e2e_expect_eq "hotName" "$(e2e_ini "$ini" hotName | tr -d '\r')" "Ctrl + F11"
if [[ ${DP_MODE:-none} == absent ]]; then
  ! dp_owned org.freedesktop.portal.Desktop || e2e_fail "a desktop portal was started on the bus"
fi
e2e_log "ok"
