#!/usr/bin/env bash
# The road of a game on the real backend: the launcher shows the access page, the player enters
# as a guest and picks a server, the game window opens maximised (and, on a second game, at
# 1300 x 820) with the server in its caption while the launcher hides; F9 loads the game address
# again; choose server and close ask before leaving, Cancel keeps playing, OK returns to the
# launcher with the access page reloaded.
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/launcher_windows.sh"
e2e_start
e2e_start_portal
lw_write_ini 0

launcher_mapped() { e2e_mapped "$launcher"; }
# Picks server 12 on the access page and waits for the game window of the given size; the
# launcher hides.
open_game() {  # width height
  lw_open_game "$1" "$2"
  lw_expect_mapped "$launcher" no "while the game runs"
}
# The leave question was raised already; answers OK and waits for the launcher with its access
# page reloaded (it had $1 requests before).
leave_and_check() {
  e2e_answer "退出提示" Return
  e2e_wait_gone "$game" 30 || e2e_fail "the game window stayed"
  lw_wait_access_again "$launcher" "$1"
}

e2e_run_app ns
launcher=$(lw_launcher) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
lw_login_as_guest

# First game: maximised, as a first start has it, over the work area (the whole screen here).
open_game 1920 1080
e2e_expect_eq "maximised geometry" "$(e2e_geometry "$game")" "0 0 1920 1080"
e2e_wait_drawn 960 600 60 || e2e_fail "the game page was not drawn"
e2e_screenshot game-maximised
import -window root -crop 1920x40+0+0 "$E2E_ARTIFACTS/$E2E_NAME-caption.png"
e2e_log "caption $E2E_ARTIFACTS/$E2E_NAME-caption.png"

# F9 loads the game address again.
xdotool windowactivate --sync "$game" 2>/dev/null || true
before=$(e2e_count_requests /game/play/)
xdotool key F9
e2e_wait_requests /game/play/ 60 $((before + 1)) || e2e_fail "F9 did not load the game again"

# Choose server and close ask; Cancel keeps playing.
access=$(e2e_count_requests /game/s/wdAccess/)
e2e_click_at "$game" $((1920 - 278)) 20
e2e_answer "退出提示" Escape
e2e_click_at "$game" $((1920 - 20)) 20
e2e_answer "退出提示" Escape
e2e_never 1 "Cancel showed the launcher" launcher_mapped
e2e_mapped "$game" || e2e_fail "Cancel closed the game"
e2e_expect_eq "access page requests" "$(e2e_count_requests /game/s/wdAccess/)" "$access"

# The maximise button restores to 1300 x 820, centred above the taskbar's allowance.
e2e_click_at "$game" $((1920 - 48)) 20
restored() { [[ "$(e2e_geometry "$game")" == "310 111 1300 820" ]]; }
e2e_wait_for 30 restored || true
e2e_expect_eq "restored geometry" "$(e2e_geometry "$game")" "310 111 1300 820"

# Close, OK: back to the launcher with the access page reloaded.
e2e_click_at "$game" $((1300 - 20)) 20
leave_and_check "$access"

# Second game: the player left it restored, so it opens at 1300 x 820; choose server, OK.
open_game 1300 820
e2e_expect_eq "normal geometry" "$(e2e_geometry "$game")" "310 111 1300 820"
e2e_screenshot game-normal
access=$(e2e_count_requests /game/s/wdAccess/)
e2e_click_at "$game" $((1300 - 278)) 20
leave_and_check "$access"

# Third game, closed by the window manager: the same question, and OK returns to the launcher.
open_game 1300 820
access=$(e2e_count_requests /game/s/wdAccess/)
e2e_close "$game"
leave_and_check "$access"

e2e_close "$launcher"
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end"
e2e_expect_eq "exit code" "$E2E_EXIT" "0"
e2e_log "ok"
