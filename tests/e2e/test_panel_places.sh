#!/usr/bin/env bash
# The panels keep their place in the game window on the real backend. The chat panel, centred in
# the maximised game, stays centred through the boss key, a minimise and a restore from the tray,
# and the game window's restore and maximise buttons; dragged elsewhere, it stays where the player
# left it, pulled in only while the game window is too small for that place. The payment panel
# lies 400 pixels left of the game window's right edge and 40 below its top, also after the
# player resizes the game window from its edge.
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/launcher_windows.sh"
source "$(dirname "$0")/game_windows.sh"
e2e_start
e2e_start_tray
e2e_start_portal

W=1920
vip_left=$((W - 612))
crop_mean() { import -window root -crop "$1" +repage -format '%[fx:mean]' info:; }
vip_shown() { [[ "$(crop_mean "75x22+$vip_left+9")" != "$(crop_mean "75x22+$((vip_left - 80))+9")" ]]; }
at() { [[ "$(e2e_geometry "$1")" == "$2" ]]; }
# Waits for window $1 to be on show at "$2" (x y width height); $3 says when.
expect_at() {
  e2e_wait_mapped "$1" yes 30 || e2e_fail "$3: window $1 is not on show"
  e2e_wait_for 30 at "$1" "$2" || true
  e2e_expect_eq "$3" "$(e2e_geometry "$1")" "$2"
}
boss_key_cycle() {
  e2e_key F10
  e2e_wait_gone "$game" 30 || e2e_fail "F10 left the game on show"
  e2e_key F10
  e2e_wait_mapped "$game" yes 30 || e2e_fail "F10 did not bring the game back"
}
minimise_and_restore() {  # width of the game window now
  e2e_click_at "$game" $(($1 - 76)) 20
  e2e_wait_gone "$game" 30 || e2e_fail "the minimise button left the game on show"
  xdotool mousemove --window "$icon" 10 10 click --repeat 2 --delay 80 1
  e2e_wait_mapped "$game" yes 30 || e2e_fail "a double click on the tray icon did not bring the game back"
}
maximise_button() {  # width of the game window now, and the game window's geometry it leads to
  gw_wait_caption
  e2e_click_at "$game" $(($1 - 48)) 20
  e2e_wait_for 30 at "$game" "$2" || e2e_fail "the maximise button left the game at $(e2e_geometry "$game")"
}

curl -s -X POST -G --data-urlencode "name=客服小雅丽丽" --data-urlencode "state=在线" \
  "$E2E_PORTAL/__agent" >/dev/null
gw_enter_game_as_guest
icon=$(e2e_tray_icon) || e2e_fail "no icon docked in the tray"
e2e_wait_for 60 vip_shown || e2e_fail "no VIP button"

# The chat, centred in the maximised game.
e2e_click_screen $((vip_left + 37)) 20
chat=$(lw_window_of_size 831 673 60) || e2e_fail "the press opened no chat panel"
centred="544 203 831 673"
expect_at "$chat" "$centred" "chat opened"
boss_key_cycle
expect_at "$chat" "$centred" "chat after the boss key"
boss_key_cycle
expect_at "$chat" "$centred" "chat after the boss key twice"
minimise_and_restore $W
expect_at "$chat" "$centred" "chat after a restore from the tray"
maximise_button $W "310 111 1300 820"
expect_at "$chat" "$((310 + (1300 - 831) / 2)) $((111 + (820 - 673) / 2)) 831 673" "chat in the restored game"
maximise_button 1300 "0 0 1920 1080"
expect_at "$chat" "$centred" "chat in the maximised game again"

# Dragged by its title bar 400 right and 100 down (the pauses pace the pointer as a hand does).
xdotool mousemove $((544 + 300)) $((203 + 12)) sleep 0.2 mousedown 1 sleep 0.1 \
  mousemove $((544 + 500)) $((203 + 62)) sleep 0.1 mousemove $((544 + 700)) $((203 + 112)) \
  sleep 0.3 mouseup 1
dragged="944 303 831 673"
expect_at "$chat" "$dragged" "chat dragged"
boss_key_cycle
expect_at "$chat" "$dragged" "dragged chat after the boss key"
minimise_and_restore $W
expect_at "$chat" "$dragged" "dragged chat after a restore from the tray"
# In the restored game the place is pulled in to the game window's bottom right corner.
maximise_button $W "310 111 1300 820"
expect_at "$chat" "$((310 + 1300 - 831)) $((111 + 820 - 673)) 831 673" "dragged chat in the restored game"
maximise_button 1300 "0 0 1920 1080"
expect_at "$chat" "$dragged" "dragged chat in the maximised game again"

# The payment panel, in the restored game, then with the game window's right edge dragged 150 to
# the right (above the chat, which lies in the game window's bottom right corner).
maximise_button $W "310 111 1300 820"
e2e_click_at "$game" $((1300 - 353)) 20
pay=$(lw_window_of_size 238 270 60) || e2e_fail "no payment panel"
expect_at "$pay" "$((310 + 1300 - 400)) $((111 + 40)) 238 270" "payment panel"
xdotool mousemove $((310 + 1298)) $((111 + 120)) sleep 0.2 mousedown 1 sleep 0.1 \
  mousemove $((310 + 1298 + 50)) $((111 + 120)) sleep 0.1 \
  mousemove $((310 + 1298 + 150)) $((111 + 120)) sleep 0.3 mouseup 1
e2e_wait_for 30 at "$game" "310 111 1450 820" || e2e_fail "the edge drag left the game at $(e2e_geometry "$game")"
expect_at "$pay" "$((310 + 1450 - 400)) $((111 + 40)) 238 270" "payment panel after the edge drag"
expect_at "$chat" "$((310 + 1450 - 831)) $((111 + 820 - 673)) 831 673" "dragged chat after the edge drag"
boss_key_cycle
expect_at "$pay" "$((310 + 1450 - 400)) $((111 + 40)) 238 270" "payment panel after the boss key"
maximise_button 1450 "0 0 1920 1080"
expect_at "$pay" "$((W - 400)) 40 238 270" "payment panel in the maximised game"
expect_at "$chat" "$dragged" "dragged chat in the maximised game at last"

e2e_close "$game"
e2e_answer "退出提示" Return
lw_expect_mapped "$launcher" yes "after the game"
e2e_close "$launcher"
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end"
e2e_log "ok"
