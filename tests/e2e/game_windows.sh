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
# page, reloaded with the server list open. A command $2, if given, runs with the question's
# window once it is on show, before the answer.
gw_leave_game() {
  local access width box
  access=$(e2e_count_requests /game/s/wdAccess/)
  read -r _ _ width _ <<<"$(e2e_geometry "$game")"
  e2e_click_at "$game" $((width - ${1:-20})) 20
  if [[ -n "${2:-}" ]]; then
    box=$(e2e_wait_window "退出提示" 30) || e2e_fail "no leave question"
    "$2" "$box"
  fi
  e2e_answer "退出提示" Return
  e2e_wait_gone "$game" 30 || e2e_fail "the game window stayed"
  lw_wait_access_again "$launcher" "$access"
}

# Crops of the screen that show a page: a crop holds more than black once the engine has painted
# the page's first frame (a moment after its view is on show).
gw_painted() { (($(import -window root -crop "$1" -depth 8 gray:- 2>/dev/null | tr -d '\0' | head -c 1 | wc -c) > 0)); }
gw_wait_painted() { e2e_wait_for "$2" gw_painted "$1"; }  # crop, timeout

# True when window $1 is on screen as the player sees it. A panel waiting for its page's first
# frame is mapped with an empty shape: it shows nothing and clicks go through it to the game.
gw_on_screen() {
  e2e_mapped "$1" && ! xwininfo -shape -id "$1" 2>/dev/null | grep -Eq 'Window shape extents: +0x0'
}

# The customer-service side of the game window maximised over the whole screen (as a first start
# opens it): the VIP button's left edge, left of the trial banner.
GW_VIP_LEFT=$((1920 - 612))
# The chat panel on show now, if any.
gw_chat_window() { e2e_window_of_size "$E2E_APP_PID" 831 673; }
# The player's id as the game window handed it to the customer-service library.
gw_service_uid() { e2e_requests /kefu/api/init | sed -n 's/.*"uid":"\([^"]*\)".*/\1/p' | head -1; }
# Pushes a notice for the player; prints its number.
gw_push_notice() {  # text uid
  curl -s -X POST -G --data-urlencode "text=$1" --data-urlencode "uid=$2" "$E2E_PORTAL/__notice" |
    sed -n 's/^ok \([0-9]*\)$/\1/p'
}
# A chat page reported notice $1 shown: it put the text into its conversation.
gw_notice_shown() { e2e_requests /kefu/api/shown | grep -Eq "\"ids\":\"([0-9]+,)*$1(,[0-9]+)*\""; }
# The VIP button's pixels: its mean grey over $1 samples, one a line.
gw_vip_samples() {
  local x y
  read -r x y _ _ <<<"$(e2e_geometry "$game")"
  for _ in $(seq "$1"); do
    import -window root -crop "75x22+$((x + GW_VIP_LEFT))+$((y + 9))" +repage "$E2E_TMP/vip.png"
    convert "$E2E_TMP/vip.png" -format '%[fx:mean]\n' info:
    sleep 0.2
  done
}
gw_vip_blinking() { (($(gw_vip_samples 10 | sort -u | wc -l) >= 2)); }
gw_vip_steady() { (($(gw_vip_samples 6 | sort -u | wc -l) == 1)); }
# The VIP button on show: its place in the caption looks other than the empty caption left of it.
gw_crop_mean() { import -window root -crop "$1" +repage -format '%[fx:mean]' info:; }
gw_vip_shown() { [[ "$(gw_crop_mean "75x22+$GW_VIP_LEFT+9")" != "$(gw_crop_mean "75x22+$((GW_VIP_LEFT - 80))+9")" ]]; }
