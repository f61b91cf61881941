#!/usr/bin/env bash
# The road of a game on the real backend: the launcher shows the access page, the player enters
# as a guest and picks a server, the game window opens maximised (and, on a second game, at
# 1300 x 820) with the server in its caption while the launcher hides; F9 loads the game address
# again; choose server and close ask before leaving, Cancel keeps playing, OK returns to the
# launcher with the access page reloaded.
source "$(dirname "$0")/harness.sh" "$@"
e2e_start
e2e_start_portal
port=${E2E_PORTAL##*:}
host="127.0.0.1:$port"

ini="$E2E_APP_DIR/static.ini"
printf '[mrvq]\r\nfilename=12345_678.exe\r\nstart=1\r\nPortalHost=%s\r\nGameHost=%s\r\nPayHost=%s\r\nForumHost=%s\r\nServiceHost=%s\r\n' \
  "$host" "$host" "$host" "$host" "$host" >"$ini"

requests() { e2e_requests "$@"; }
count_requests() { requests "$1" | grep -c '"method":"GET"' || true; }
wait_requests() { e2e_wait_requests "$1" "$3" "$2"; }  # path, at least n, timeout s
# The window ids of visible windows titled FerrinAurvane, with their sizes.
window_of_size() {  # width height
  local id
  for id in $(xdotool search --onlyvisible --name '^FerrinAurvane$' 2>/dev/null); do
    read -r _ _ w h <<<"$(e2e_geometry "$id")"
    [[ "$w $h" == "$1 $2" ]] && { echo "$id"; return 0; }
  done
  return 1
}
wait_window_of_size() {
  for _ in $(seq $(($3 * 10))); do window_of_size "$1" "$2" && return 0; sleep 0.1; done
  return 1
}
# Answers the leave question: $1 is Return (OK) or Escape (Cancel).
answer_question() {
  local dialog
  for _ in $(seq 300); do
    dialog=$(xdotool search --onlyvisible --name '^退出提示$' 2>/dev/null | head -1) && [[ -n "$dialog" ]] && break
    sleep 0.1
  done
  [[ -n "$dialog" ]] || e2e_fail "no leave question"
  xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus --sync "$dialog"
  xdotool key "$1"
  for _ in $(seq 300); do e2e_has_window '退出提示' || return 0; sleep 0.1; done
  e2e_fail "the leave question stayed"
}
# Hovers and clicks a point of window $1 given in its client coordinates.
click_at() {
  local x y
  read -r x y _ _ <<<"$(e2e_geometry "$1")"
  xdotool mousemove $((x + $2 - 3)) $((y + $3)) sleep 0.1 mousemove $((x + $2)) $((y + $3)) \
    sleep 0.2 click 1
}
launcher_mapped() { xwininfo -id "$launcher" | grep -q IsViewable; }
# Waits up to 30 s for the launcher to be unmapped; $1 says when.
expect_launcher_hidden() {
  for _ in $(seq 300); do launcher_mapped || return 0; sleep 0.1; done
  e2e_fail "$1: the launcher stays on show"
}
# The access page as the player sees it: drawn in the launcher's browser area, and, once a player
# is logged in, with its server list open (server 12's tile is lit).
page_drawn() {
  local x y
  read -r x y _ _ <<<"$(e2e_geometry "$launcher")"
  e2e_wait_drawn $((x + 383 + 50)) $((y + 196 + 244)) 60 || e2e_fail "the access page was not drawn"
}

# The access dialog lies over the launcher's browser area at (383, 196).
guest_link=(50 244)
server_12=(300 186)
click_page() {
  local x y
  read -r x y _ _ <<<"$(e2e_geometry "$launcher")"
  xdotool mousemove $((x + 383 + $1)) $((y + 196 + $2)) sleep 0.2 click 1
}
# Picks server 12 on the access page and waits for the game window of the given size.
open_game() {  # width height
  local before
  before=$(count_requests /game/play/)
  click_page "${server_12[@]}"
  game=$(wait_window_of_size "$1" "$2" 60) || e2e_fail "no game window of $1 x $2"
  wait_requests /game/play/ $((before + 1)) 60 || e2e_fail "the game page was not requested"
  expect_launcher_hidden "while the game runs"
}
leave_and_check() {  # how the question was raised already; answers OK
  local access_before=$1
  answer_question Return
  for _ in $(seq 300); do launcher_mapped && break; sleep 0.1; done
  launcher_mapped || e2e_fail "the launcher did not come back"
  xwininfo -id "$game" >/dev/null 2>&1 && xwininfo -id "$game" | grep -q IsViewable &&
    e2e_fail "the game window stayed"
  wait_requests /game/s/wdAccess/ $((access_before + 1)) 60 || e2e_fail "the access page was not reloaded"
}

e2e_run_app ns
launcher=$(e2e_wait_window FerrinAurvane 30) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
wait_requests /game/s/wdAccess/ 1 60 || e2e_fail "the access page was not requested"
page_drawn
read -r lx ly _ _ <<<"$(e2e_geometry "$launcher")"
server_tile=($((lx + 383 + server_12[0])) $((ly + 196 + server_12[1])))
click_page "${guest_link[@]}"
for _ in $(seq 300); do requests /game/s/wdAccess/login | grep -q '"mode":"trial"' && break; sleep 0.1; done
requests /game/s/wdAccess/login | grep -q '"mode":"trial"' || e2e_fail "no guest login"
# The server list opens once the page has the login's answer.
e2e_wait_pixel_change "${server_tile[@]}" 60 || e2e_fail "the server list did not open"
tile_open=$(e2e_pixel "${server_tile[@]}")
# Waits for the reloaded access page to show the open server list again.
servers_open() {
  for _ in $(seq 300); do [[ "$(e2e_pixel "${server_tile[@]}")" == "$tile_open" ]] && return 0; sleep 0.2; done
  e2e_fail "the reloaded access page does not show its server list"
}

# First game: maximised, as a first start has it, over the work area (the whole screen here).
open_game 1920 1080
e2e_expect_eq "maximised geometry" "$(e2e_geometry "$game")" "0 0 1920 1080"
e2e_wait_drawn 960 600 60 || e2e_fail "the game page was not drawn"
e2e_screenshot game-maximised
import -window root -crop 1920x40+0+0 "$E2E_ARTIFACTS/$E2E_NAME-caption.png"
e2e_log "caption $E2E_ARTIFACTS/$E2E_NAME-caption.png"

# F9 loads the game address again.
xdotool windowactivate --sync "$game" 2>/dev/null || true
before=$(count_requests /game/play/)
xdotool key F9
wait_requests /game/play/ $((before + 1)) 60 || e2e_fail "F9 did not load the game again"

# Choose server and close ask; Cancel keeps playing.
access=$(count_requests /game/s/wdAccess/)
click_at "$game" $((1920 - 278)) 20
answer_question Escape
click_at "$game" $((1920 - 20)) 20
answer_question Escape
e2e_never 1 "Cancel showed the launcher" launcher_mapped
xwininfo -id "$game" | grep -q IsViewable || e2e_fail "Cancel closed the game"
e2e_expect_eq "access page requests" "$(count_requests /game/s/wdAccess/)" "$access"

# The maximise button restores to 1300 x 820, centred above the taskbar's allowance.
click_at "$game" $((1920 - 48)) 20
for _ in $(seq 300); do [[ "$(e2e_geometry "$game")" == "310 111 1300 820" ]] && break; sleep 0.1; done
e2e_expect_eq "restored geometry" "$(e2e_geometry "$game")" "310 111 1300 820"

# Close, OK: back to the launcher with the access page reloaded.
click_at "$game" $((1300 - 20)) 20
leave_and_check "$access"

# Second game: the player left it restored, so it opens at 1300 x 820; choose server, OK.
servers_open
open_game 1300 820
e2e_expect_eq "normal geometry" "$(e2e_geometry "$game")" "310 111 1300 820"
e2e_screenshot game-normal
access=$(count_requests /game/s/wdAccess/)
click_at "$game" $((1300 - 278)) 20
leave_and_check "$access"

# Third game, closed by the window manager: the same question, and OK returns to the launcher.
servers_open
open_game 1300 820
access=$(count_requests /game/s/wdAccess/)
e2e_close "$game"
leave_and_check "$access"

e2e_close "$launcher"
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end"
e2e_expect_eq "exit code" "$E2E_EXIT" "0"
e2e_log "ok"
