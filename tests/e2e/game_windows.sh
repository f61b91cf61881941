# shellcheck shell=bash
# shellcheck disable=SC2034  # launcher and game are for the sourcing test
# Helpers for the end-to-end tests of the game window and its panels, sourced after harness.sh
# and launcher_windows.sh: the portal's request counts, windows going, clicks at a window's client
# points, and the road into a game as a guest.

# How many GET requests the portal has had for paths starting with $1.
gw_count_requests() { lw_requests "$1" | grep -c '"method":"GET"' || true; }
# Waits up to $3 s until the portal has had at least $2 GET requests for paths starting with $1.
gw_wait_requests() {
  for _ in $(seq $(($3 * 10))); do
    (($(gw_count_requests "$1") >= $2)) && return 0
    sleep 0.1
  done
  return 1
}
# The program's window of size $1 x $2 on show now, if any.
gw_window_now() {
  local id w h
  for id in $(xdotool search --onlyvisible --pid "$E2E_APP_PID" 2>/dev/null); do
    read -r _ _ w h <<<"$(e2e_geometry "$id")"
    [[ "$w $h" == "$1 $2" ]] && { echo "$id"; return 0; }
  done
  return 1
}
# Waits up to $2 s for window $1 to be off the screen (unmapped or gone).
gw_wait_gone() {
  for _ in $(seq $(($2 * 10))); do
    lw_mapped "$1" || return 0
    sleep 0.1
  done
  return 1
}
# Answers the question box titled $1 with the key $2 (Return is OK, Escape is Cancel).
gw_answer() {
  local box
  box=$(e2e_wait_window "$1" 10) || e2e_fail "no box $1"
  xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
  sleep 0.2
  xdotool key "$2"
  gw_wait_gone "$box" 10 || e2e_fail "the box $1 stayed"
}

# Starts the program against the test portal, enters as a guest and picks server 12; sets
# `launcher` and `game` (the game window, maximised over the whole screen on a first start).
gw_enter_game_as_guest() {
  lw_write_ini 0
  e2e_run_app ns
  launcher=$(lw_launcher 30) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
  gw_wait_requests /game/s/wdAccess/ 1 20 || e2e_fail "the access page was not requested"
  local dialog
  dialog=$(lw_dialog 30) || e2e_fail "the access page did not show"
  sleep 1
  lw_click_page "$dialog" 50 244  # guest play
  lw_wait_request /game/s/wdAccess/login '"mode":"trial"' 10 || e2e_fail "no guest login"
  sleep 1
  lw_click_page "$dialog" 300 186  # server 12
  game=$(lw_window_of_size 1920 1080 20) || e2e_fail "no game window"
  gw_wait_requests /game/play/ 1 20 || e2e_fail "the game page was not requested"
  sleep 1
}
