# shellcheck shell=bash
# shellcheck disable=SC2034  # launcher and game are for the sourcing test
# Helpers for the end-to-end tests of the game window and its panels, sourced after harness.sh
# and launcher_windows.sh: the road into a game as a guest and back out of it.

# Waits up to 60 s for the game window's caption to be drawn (its buttons take clicks from then
# on).
gw_wait_caption() {
  local x y
  read -r x y _ _ <<<"$(e2e_geometry "$game")"
  caption_drawn() {
    local colour
    colour=$(e2e_pixel $((x + 300)) $((y + 20)))
    [[ -n "$colour" && "$colour" != "srgb(0,0,0)" && "$colour" != "black" ]]
  }
  e2e_wait_for 60 caption_drawn || e2e_fail "the game window's caption was not drawn"
}

# Starts the program against the test portal with "CloseType" $1 (default 0), enters as a guest
# and picks server 12; sets `launcher`, `dialog` and `game` (the game window, maximised over the
# whole screen on a first start).
gw_enter_game_as_guest() {
  lw_write_ini "${1:-0}"
  e2e_run_app ns
  launcher=$(lw_launcher) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
  lw_login_as_guest
  lw_open_game 1920 1080
  gw_wait_caption
}

# Leaves the game by its caption's button at $1 pixels from the right edge (20: close, 278:
# choose server), answers the leave question with OK and waits for the launcher and its access
# page, reloaded with the server list open.
gw_leave_game() {
  local access width
  access=$(e2e_count_requests /game/s/wdAccess/)
  read -r _ _ width _ <<<"$(e2e_geometry "$game")"
  e2e_click_at "$game" $((width - ${1:-20})) 20
  e2e_answer "退出提示" Return
  e2e_wait_gone "$game" 30 || e2e_fail "the game window stayed"
  lw_wait_access_again "$launcher" "$access"
}
