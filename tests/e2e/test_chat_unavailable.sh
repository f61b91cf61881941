#!/usr/bin/env bash
# A chat page that cannot be loaded, on the real backend. Refused: the press shows the chat panel
# with "客服暂时无法连接" (its own plain page and its title bar), and the next press, once the
# service is back, loads the chat page. Answered with a server error: the panel shows that page.
# Not answered within 15 s: the panel says it cannot connect, and the next press loads the page.
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/launcher_windows.sh"
source "$(dirname "$0")/game_windows.sh"
e2e_start
e2e_start_portal

control() { curl -s -X POST "$E2E_PORTAL$1" >/dev/null; }
vip_left=$((1920 - 612))
crop_mean() { import -window root -crop "$1" +repage -format '%[fx:mean]' info:; }
vip_shown() { [[ "$(crop_mean "75x22+$vip_left+9")" != "$(crop_mean "75x22+$((vip_left - 80))+9")" ]]; }
press_vip() { e2e_click_screen $((vip_left + 37)) 20; xdotool mousemove 700 600; }
chat_window() { e2e_window_of_size "$E2E_APP_PID" 831 673; }
# The right end of the status text in the chat panel's title bar, in panel pixels.
status_end() {
  local x y box w off
  read -r x y _ _ <<<"$(e2e_geometry "$chat")"
  import -window root -crop "600x22+$((x + 35))+$((y + 4))" +repage "$E2E_TMP/title.png"
  box=$(convert "$E2E_TMP/title.png" -colorspace gray -threshold 40% -negate -trim \
    -format '%w %X' info: 2>/dev/null)
  read -r w off <<<"$box"
  echo $((35 + ${off#+} + w))
}
# "我正在和[客服小雅丽丽]聊天" reaches well past "客服暂时无法连接" (about 105 pixels).
status_reads_agent() { (($(status_end) > 180)); }
# The panel's own page: light grey all over, with one dark line of text in its middle.
says_unavailable() {
  local x y
  read -r x y _ _ <<<"$(e2e_geometry "$chat")"
  [[ "$(e2e_pixel $((x + 20)) $((y + 60)))" == "srgb(244,244,244)" ]] || return 1
  (($(import -window root -crop "400x40+$((x + 215))+$((y + 331))" +repage -colorspace gray \
    -format '%[fx:int(100*minima)]' info:) < 40))
}
shows_a_page() { ! says_unavailable; }
chat_on_show() { e2e_mapped "$chat"; }
# Presses the VIP button and waits for the chat panel to show what $1 checks; $2 says when.
press_and_expect() {
  local chats
  chats=$(e2e_count_requests /kefu/chat/)
  press_vip
  e2e_wait_requests /kefu/chat/ 60 $((chats + 1)) || e2e_fail "$2: the chat page was not asked for"
  chat=$(e2e_wait_for 60 chat_window) || e2e_fail "$2: no chat panel"
  e2e_wait_for "${3:-60}" "$1" || e2e_fail "$2: the panel does not show what it should ($1)"
}
close_chat() {
  e2e_click_screen $((544 + 811)) $((203 + 12))
  e2e_wait_gone "$chat" 30 || e2e_fail "the close button left the chat open"
}

curl -s -X POST -G --data-urlencode "name=客服小雅丽丽" --data-urlencode "state=在线" \
  "$E2E_PORTAL/__agent" >/dev/null
gw_enter_game_as_guest
e2e_wait_for 60 vip_shown || e2e_fail "no VIP button"

# Refused: the panel says so, in the middle of the game window.
control "/__fail?path=/kefu/chat/&answer=refuse"
press_and_expect says_unavailable "refused"
e2e_expect_eq "chat panel place" "$(e2e_geometry "$chat")" "544 203 831 673"
(($(status_end) > 100 && $(status_end) < 170)) || e2e_fail "the title bar does not read 客服暂时无法连接 (text ends at $(status_end))"
# The service is back: the next press loads the chat page in the same panel.
control "/__fail?path=/kefu/chat/&answer="
press_and_expect status_reads_agent "the press after the refusal"
e2e_wait_for 30 shows_a_page || e2e_fail "the chat page loaded but the panel still says it cannot connect"
close_chat

# A server error is a page: it shows.
control "/__fail?path=/kefu/chat/&answer=500"
press_and_expect chat_on_show "a server error"
e2e_wait_drawn $((544 + 415)) $((203 + 300)) 60 || e2e_fail "the server's error page was not drawn"
e2e_never 1 "a server error counts as a refusal" says_unavailable
control "/__fail?path=/kefu/chat/&answer="
close_chat

# Not answered: after 15 s the panel says it cannot connect; the next press loads the page.
control "/__delay?path=/kefu/chat/&ms=60000"
press_and_expect says_unavailable "no answer" 90
control "/__delay?path=/kefu/chat/&ms=0"
press_and_expect status_reads_agent "the press after no answer"

e2e_close "$game"
e2e_answer "退出提示" Return
lw_expect_mapped "$launcher" yes "after the game"
e2e_close "$launcher"
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end"
e2e_log "ok"
