#!/usr/bin/env bash
# The customer-service road on the real backend, with the reference library the program deploys
# and the demo portal: the access page's "ShowIM" reaches the game window, the VIP button shows
# and the first heartbeat goes out at once; a notice the portal pushes makes the button blink; a
# press opens the chat panel over the game with the agent's page, which shows the notice, and
# "我正在和[agent]聊天" in its title bar; its close button closes it. A notice pushed while no game
# runs is shown by the next game's chat. Then: a reporter the portal answers "0" stops, a game
# window closed while its reporter sleeps and its chat is open sends nothing more, and a notice
# during the program's exit ends nothing badly.
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/launcher_windows.sh"
source "$(dirname "$0")/game_windows.sh"
e2e_start
e2e_start_portal
lw_write_ini 0

heartbeats() { e2e_requests / | grep -c '"c":"heartbeat"' || true; }
at_least() { (($("$1" "${@:3}") >= $2)); }
control() { curl -s -X POST "$E2E_PORTAL$1" >/dev/null; }
away() { xdotool mousemove 700 600; }

# The right end of the status text in the chat panel's title bar, in panel pixels.
status_end() {
  local x y box
  read -r x y _ _ <<<"$(e2e_geometry "$chat")"
  import -window root -crop "600x22+$((x + 35))+$((y + 4))" +repage "$E2E_TMP/title.png"
  box=$(convert "$E2E_TMP/title.png" -colorspace gray -threshold 40% -negate -trim \
    -format '%w %X' info: 2>/dev/null)
  read -r w off <<<"$box"
  echo $((35 + ${off#+} + w))
}
# "我正在和[客服小雅丽丽]聊天" reaches well past "连接客服中..." (about 110 pixels).
status_reads_agent() { (($(status_end) > 180)); }

# The newest heartbeat has had its answer (a later change of the answer is not its).
heartbeat_answered() { e2e_requests / | grep '"c":"heartbeat"' | tail -1 | grep -q '"status":200'; }

# Enters server 12 as a guest (trial account: the banner shows, the VIP button sits left of it)
# and waits for the game window, maximised over the whole screen, the library bound and the VIP
# button on show.
enter_game() {
  local inits
  inits=$(e2e_count_requests /kefu/api/init)
  lw_open_game 1920 1080
  gw_wait_caption
  e2e_wait_requests /kefu/api/init 60 $((inits + 1)) || e2e_fail "the library was not bound"
  e2e_wait_for 60 gw_vip_shown || e2e_fail "no VIP button"
}

e2e_run_app ns
launcher=$(lw_launcher) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
[[ -f "$E2E_APP_DIR/Lumichat_yx.so" ]] || e2e_fail "the plug-in package was not deployed"
lw_login_as_guest
curl -s -X POST -G --data-urlencode "name=客服小雅丽丽" --data-urlencode "state=在线" \
  "$E2E_PORTAL/__agent" >/dev/null

# 1. "ShowIM" binds the library, the VIP button shows (steady), and the first heartbeat goes out
#    at once.
enter_game
e2e_wait_for 60 at_least heartbeats 1 || e2e_fail "no heartbeat at once"
first_beat=$(date +%s)
e2e_requests / | grep '"c":"heartbeat"' | head -1 | grep -q '"type":"cs"' || e2e_fail "heartbeat shape"
away
# Steady: six samples alike, within 30 s (a blinking button never gives them).
e2e_wait_for 30 gw_vip_steady || e2e_fail "the VIP button blinks before anything asked for it"
import -window root -crop 1920x40+0+0 "$E2E_ARTIFACTS/$E2E_NAME-caption.png"

# 2. A notice the portal pushes makes the button blink; the chat is made ready on the address the
#    library forms, hidden.
uid=$(gw_service_uid)
hello=$(gw_push_notice hello "$uid")
[[ -n "$hello" ]] || e2e_fail "the portal took no notice"
e2e_wait_for 60 gw_vip_blinking || e2e_fail "the notice did not make the VIP button blink"
e2e_wait_requests /kefu/chat/ 60 || e2e_fail "the chat page was not loaded"
# Nothing shows the chat made ready but hidden: it must not come up within 2 s of its page.
e2e_never 2 "the chat shows before the player asked" gw_chat_window

# 3. The press shows the chat panel, centred over the game, with the agent in its title bar.
e2e_click_screen $((GW_VIP_LEFT + 37)) 20
away
chat=$(e2e_wait_for 60 gw_chat_window) || e2e_fail "the press opened no chat panel"
# Its page had loaded while the panel was hidden; the engine draws it only now, and the player
# never sees the page's area empty meanwhile.
e2e_expect_no_black_frame 831x643+544+233 2 chat-mapped
e2e_expect_eq "chat panel place" "$(e2e_geometry "$chat")" "544 203 831 673"
e2e_wait_for 60 status_reads_agent ||
  e2e_fail "the title bar does not read 我正在和[客服小雅丽丽]聊天 (text ends at $(status_end))"
e2e_wait_for 30 gw_notice_shown "$hello" || e2e_fail "the chat page does not show the notice \"hello\""

e2e_screenshot chat
import -window root -crop "831x673+544+203" "$E2E_ARTIFACTS/$E2E_NAME-chat-panel.png"

# Its title bar drags it, inside the game window only (the pauses pace the pointer as a hand
# does).
xdotool mousemove $((544 + 300)) $((203 + 12)) sleep 0.2 mousedown 1 sleep 0.1 \
  mousemove $((544 + 400)) $((203 + 100)) sleep 0.1 mousemove 1919 1079 sleep 0.3 mouseup 1
dragged() { [[ "$(e2e_geometry "$chat")" == "1089 407 831 673" ]]; }
e2e_wait_for 30 dragged || e2e_fail "the drag left the panel at $(e2e_geometry "$chat")"

# 4. The panel's close button closes it; the button stops blinking; the heartbeat has stopped.
e2e_click_screen $((1089 + 811)) $((407 + 12))
e2e_wait_gone "$chat" 30 || e2e_fail "the close button left the chat open"
away
e2e_wait_for 30 gw_vip_steady || e2e_fail "the VIP button blinks after the chat closed"

# 5. A reporter the portal answers "0" reports once and stops, with its chat open. A notice
#    pushed while the player is back at the launcher waits for this chat, which shows it.
control "/__heartbeat?answer=0"
gw_leave_game 20
later=$(gw_push_notice "while away" "$uid")
enter_game
e2e_wait_for 60 at_least heartbeats 2 || e2e_fail "no heartbeat from the second game"
second_beat=$(date +%s)
e2e_click_screen $((GW_VIP_LEFT + 37)) 20
away
chat=$(e2e_wait_for 60 gw_chat_window) || e2e_fail "no chat in the second game"
e2e_wait_for 30 gw_notice_shown "$later" || e2e_fail "the notice pushed at the launcher was lost"

# 6. A game window closed while its reporter sleeps and its chat is open: nothing more is sent.
e2e_wait_for 60 heartbeat_answered || e2e_fail "the second game's heartbeat had no answer"
control "/__heartbeat?answer=1"
gw_leave_game 20
enter_game
e2e_wait_for 60 at_least heartbeats 3 || e2e_fail "no heartbeat from the third game"
e2e_click_screen $((GW_VIP_LEFT + 37)) 20
chat=$(e2e_wait_for 60 gw_chat_window) || e2e_fail "no chat in the third game"
gw_leave_game 20
third_beat=$(date +%s)
kill -0 "$E2E_APP_PID" || e2e_fail "the program ended"

# Past every reporter's next report: the first stopped with its chat, the second on "0", the
# third with its window. A negative check: nothing may come within the reporters' minute, so the
# test waits that minute out.
e2e_log "waiting for the reporters' next minute"
rest=$((third_beat + 64 - $(date +%s)))
((rest <= 0)) || sleep "$rest"
e2e_expect_eq "heartbeats after a minute" "$(heartbeats)" "3"
((second_beat + 60 < $(date +%s))) || e2e_fail "waited too little"

# 7. A notice while the program ends.
control "/__notice?text=bye&uid=$uid"
e2e_close "$launcher"
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end"
e2e_expect_eq "exit code" "$E2E_EXIT" "0"
e2e_log "ok"
