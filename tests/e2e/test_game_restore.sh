#!/usr/bin/env bash
# Restoring the game window on the real backend. A maximised game that is minimised comes back
# maximised from a double click on the tray icon, and so it does from the boss key; its maximise
# button then restores it to 1300 x 820. A game minimised at its normal size comes back at that
# size, and the button maximises it again.
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/launcher_windows.sh"
source "$(dirname "$0")/game_windows.sh"
e2e_start
e2e_start_tray
e2e_start_portal

maximised() { xprop -id "$game" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT; }
at() { [[ "$(e2e_geometry "$game")" == "$1" ]]; }
expect_at() {  # geometry, what
  e2e_wait_for 30 at "$1" || true
  e2e_expect_eq "$2" "$(e2e_geometry "$game")" "$1"
}
# The caption's minimise button, then a double click on the tray icon.
minimise_and_restore() {  # width of the game window now
  e2e_click_at "$game" $(($1 - 76)) 20
  e2e_wait_gone "$game" 30 || e2e_fail "the minimise button left the game on show"
  xdotool mousemove --window "$icon" 10 10 click --repeat 2 --delay 80 1
  e2e_wait_mapped "$game" yes 30 || e2e_fail "a double click on the tray icon did not bring the game back"
}

gw_enter_game_as_guest
e2e_wait_for 30 maximised || e2e_fail "the first game is not maximised"

# Hidden and shown by the boss key, again and again (the window manager may still be letting go
# of the hidden window as it comes back), it stays maximised.
for i in 1 2 3 4 5; do
  e2e_key F10
  e2e_wait_gone "$game" 30 || e2e_fail "F10 left the game on show"
  e2e_key F10
  e2e_wait_mapped "$game" yes 30 || e2e_fail "F10 did not bring the game back"
  expect_at "0 0 1920 1080" "maximised game after boss-key cycle $i"
done

icon=$(e2e_tray_icon) || e2e_fail "no icon docked in the tray"
minimise_and_restore 1920
expect_at "0 0 1920 1080" "maximised game after the tray's restore"
maximised || e2e_fail "the game came back no longer maximised"
gw_wait_caption
# The maximise button, now a restore button, un-maximises it at the first click.
e2e_click_at "$game" $((1920 - 48)) 20
expect_at "310 111 1300 820" "game after its restore button"

minimise_and_restore 1300
expect_at "310 111 1300 820" "normal game after the tray's restore"
maximised && e2e_fail "the normal game came back maximised"
gw_wait_caption
e2e_click_at "$game" $((1300 - 48)) 20
expect_at "0 0 1920 1080" "game after its maximise button"
e2e_wait_for 30 maximised || e2e_fail "the maximise button did not maximise the game"

e2e_close "$game"
e2e_answer "退出提示" Return
lw_expect_mapped "$launcher" yes "after the game"
e2e_close "$launcher"
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end"
e2e_log "ok"
