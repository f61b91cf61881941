# shellcheck shell=bash
# Helpers for the end-to-end tests of the launcher's windows, sourced after harness.sh: the
# launcher and its access page by what they look like, their stacking order as the window manager
# keeps it, the access page drawn, the guest's login and the road into a game.

# The settings of a program that talks to the test portal, with "CloseType" $1.
lw_write_ini() {
  local host=${E2E_PORTAL#http://}
  printf '[mrvq]\r\nfilename=12345_678.exe\r\nstart=1\r\nCloseType=%s\r\nPortalHost=%s\r\nGameHost=%s\r\nPayHost=%s\r\nForumHost=%s\r\nServiceHost=%s\r\n' \
    "$1" "$host" "$host" "$host" "$host" "$host" >"$E2E_APP_DIR/static.ini"
}

# Prints the id of a mapped window of the program with size $1 x $2, waiting up to $3 s.
lw_window_of_size() { e2e_wait_window_of_size "$E2E_APP_PID" "$1" "$2" "${3:-30}"; }
# The launcher, and its access dialog (mapped once its page has loaded).
lw_launcher() { lw_window_of_size 1194 725 "${1:-60}"; }
lw_dialog() { lw_window_of_size 604 333 "${1:-60}"; }

# Waits up to 30 s for window $1 to be mapped ($2 = yes) or not (no); $3 says when.
lw_expect_mapped() {
  e2e_wait_mapped "$1" "$2" 30 && return 0
  e2e_fail "$3: window $1 is $([[ $2 == yes ]] && echo "not ")mapped"
}

# True when the window manager stacks window $1 above window $2 (both managed now).
lw_above() {
  local list a b
  list=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,/ /g')
  a=$(printf '0x%x' "$1")
  b=$(printf '0x%x' "$2")
  awk -v a="$a" -v b="$b" '{
      for (i = 1; i <= NF; i++) { if ($i == a) ia = i; if ($i == b) ib = i }
      exit !(ia && ib && ia > ib) }' <<<"$list"
}
# Waits up to 30 s for the access dialog $1 to be stacked above the launcher $2; $3 says when.
lw_expect_above() {
  e2e_wait_for 30 lw_above "$1" "$2" && return 0
  e2e_screenshot "stacking"
  e2e_fail "$3: the access page is not above the launcher ($(xprop -root _NET_CLIENT_LIST_STACKING))"
}

# Waits up to 60 s for the access dialog $1 to show its page on screen: a point of the page that
# is not the launcher's black browser area; $2 says when.
lw_expect_page_drawn() {
  local x y
  read -r x y _ _ <<<"$(e2e_geometry "$1")"
  e2e_wait_drawn $((x + 117)) $((y + 64)) 60 && return 0
  e2e_screenshot "no-page"
  e2e_fail "$2: no page on screen where the access page lies ($(e2e_pixel $((x + 117)) $((y + 64))))"
}

# Points of the access page: the guest entry, and server 12's tile in the server list.
LW_GUEST=(50 244)
LW_SERVER_12=(300 186)
# Where the pointer rests when it must not hover over a page.
lw_pointer_away() { xdotool mousemove 5 1075; }
# The colour of server 12's tile on the access page $1.
lw_tile() {
  local x y
  read -r x y _ _ <<<"$(e2e_geometry "$1")"
  e2e_pixel $((x + LW_SERVER_12[0])) $((y + LW_SERVER_12[1]))
}

# Waits for the access page (sets `dialog`), drawn, and enters as a guest: the page's login
# request, then its server list unlocked (server 12's tile changes colour). Sets LW_TILE_OPEN to
# the tile's colour in the open list.
lw_login_as_guest() {
  dialog=$(lw_dialog 60) || e2e_fail "the access page did not show: $(cat "$E2E_TMP/app.log")"
  lw_expect_page_drawn "$dialog" "before the guest's login"
  lw_pointer_away
  local locked
  locked=$(lw_tile "$dialog")
  e2e_click_at "$dialog" "${LW_GUEST[@]}"
  e2e_wait_request /game/s/wdAccess/login '"mode":"trial"' 60 || e2e_fail "no guest login"
  tile_changed() { [[ "$(lw_tile "$dialog")" != "$locked" ]]; }
  e2e_wait_for 60 tile_changed || e2e_fail "the server list did not open after the guest's login"
  LW_TILE_OPEN=$(lw_tile "$dialog")
}

# After a game: waits for the launcher $1 on show and the access page reloaded (its request since
# $2 requests answered) with its server list open again.
lw_wait_access_again() {
  lw_expect_mapped "$1" yes "after the game"
  e2e_wait_requests /game/s/wdAccess/ 60 $(($2 + 1)) || e2e_fail "the access page was not reloaded"
  access_answered() {
    e2e_requests /game/s/wdAccess/ | grep '"method":"GET"' | tail -1 | grep -vq '"status":0'
  }
  e2e_wait_for 60 access_answered || e2e_fail "the reloaded access page was not answered"
  lw_pointer_away
  tile_open() { [[ "$(lw_tile "$dialog")" == "$LW_TILE_OPEN" ]]; }
  e2e_wait_for 60 tile_open || e2e_fail "the reloaded access page does not show its server list"
}

# Picks server 12 on the access page and waits for the game window of $1 x $2 (sets `game`) and
# its page's request.
lw_open_game() {
  local before
  before=$(e2e_count_requests /game/play/)
  e2e_click_at "$dialog" "${LW_SERVER_12[@]}"
  game=$(lw_window_of_size "$1" "$2" 60) || e2e_fail "no game window of $1 x $2"
  e2e_wait_requests /game/play/ 60 $((before + 1)) || e2e_fail "the game page was not requested"
}
