#!/usr/bin/env bash
# The access page stays above its launcher whenever both are on show, so the player's clicks
# reach the page and not the launcher's black browser area below it: after the boss key hides
# and shows them (F10 twice), after the tray's double click brings them back, and after a game
# ends (the game window's own close request asks the leave question first).
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/launcher_windows.sh"
e2e_start
e2e_start_portal
e2e_start_tray
lw_write_ini 2

e2e_run_app ns
launcher=$(lw_launcher) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
dialog=$(lw_dialog) || e2e_fail "the access page never showed"
lw_expect_above "$dialog" "$launcher" "at start"

# The boss key, twice; then a click on the page's guest entry logs in.
e2e_key F10
lw_expect_mapped "$launcher" no "after F10"
lw_expect_mapped "$dialog" no "after F10"
e2e_key F10
lw_expect_mapped "$launcher" yes "after F10 twice"
lw_expect_mapped "$dialog" yes "after F10 twice"
lw_expect_above "$dialog" "$launcher" "after F10 twice"
lw_expect_page_drawn "$dialog" "after F10 twice"
e2e_screenshot boss-key
# The guest's login: the click reaches the page, which asks the portal and opens its server list.
lw_login_as_guest

# Hidden by the boss key, back by a double click on the tray icon.
icon=$(e2e_tray_icon) || e2e_fail "no icon docked in the tray"
e2e_key F10
lw_expect_mapped "$launcher" no "after F10"
xdotool mousemove --window "$icon" 10 10 click --repeat 2 --delay 80 1
lw_expect_mapped "$launcher" yes "after a double click on the tray icon"
lw_expect_mapped "$dialog" yes "after a double click on the tray icon"
lw_expect_above "$dialog" "$launcher" "after the tray's show"
lw_expect_page_drawn "$dialog" "after the tray's show"

# A game: server 12 opens it (maximised, as a first start has it) and the launcher hides; the
# desktop's close of the game window asks the leave question, and OK brings the launcher back.
lw_open_game 1920 1080
lw_expect_mapped "$launcher" no "while the game runs"
wmctrl -i -c "$game"
e2e_answer "退出提示" Return
lw_expect_mapped "$launcher" yes "after the game"
lw_expect_mapped "$dialog" yes "after the game"
lw_expect_above "$dialog" "$launcher" "after the game"
lw_expect_page_drawn "$dialog" "after the game"
e2e_screenshot after-game

e2e_close "$launcher"
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end after the close request"
e2e_expect_eq "exit code" "$E2E_EXIT" "0"
e2e_log "ok"
