#!/usr/bin/env bash
# The customer-service road on the real backend, with the reference library the program deploys
# and the demo portal: the access page's "ShowIM" reaches the game window, the VIP button shows
# and the first heartbeat goes out at once; a notice the portal pushes makes the button blink; a
# press opens the chat panel over the game with the agent's page and "我正在和[agent]聊天" in its
# title bar; its close button closes it. Then: a reporter the portal answers "0" stops, a game
# window closed while its reporter sleeps and its chat is open sends nothing more, and a notice
# during the program's exit ends nothing badly.
source "$(dirname "$0")/harness.sh" "$@"
e2e_start
e2e_start_portal
port=${E2E_PORTAL##*:}
host="127.0.0.1:$port"

ini="$E2E_APP_DIR/static.ini"
printf '[mrvq]\r\nstart=1\r\nPortalHost=%s\r\nGameHost=%s\r\nPayHost=%s\r\nForumHost=%s\r\nServiceHost=%s\r\n' \
  "$host" "$host" "$host" "$host" "$host" >"$ini"

requests() { curl -s "$E2E_PORTAL/__requests?path=$1" | sed 's/},{"seq"/}\n{"seq"/g'; }
count_requests() { requests "$1" | grep -c '"method":"GET"' || true; }
heartbeats() { requests / | grep -c '"c":"heartbeat"' || true; }
wait_for() {  # timeout in s, then a command that must succeed
  local timeout=$1
  shift
  for _ in $(seq $((timeout * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}
at_least() { (($("$1" "${@:3}") >= $2)); }
control() { curl -s -X POST "$E2E_PORTAL$1" >/dev/null; }

window_of_size() {  # width height: a visible window of the program of that size
  local id w h
  for id in $(xdotool search --onlyvisible --pid "$E2E_APP_PID" 2>/dev/null); do
    read -r _ _ w h <<<"$(e2e_geometry "$id")"
    [[ "$w $h" == "$1 $2" ]] && { echo "$id"; return 0; }
  done
  return 1
}
wait_window_of_size() {
  for _ in $(seq $(($3 * 10))); do window_of_size "$1" "$2" && return 0; sleep 0.1; done
  return 1
}
answer_question() {
  local dialog
  for _ in $(seq 100); do
    dialog=$(xdotool search --onlyvisible --name '^退出提示$' 2>/dev/null | head -1) && [[ -n "$dialog" ]] && break
    sleep 0.1
  done
  [[ -n "$dialog" ]] || e2e_fail "no leave question"
  xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus --sync "$dialog"
  sleep 0.2
  xdotool key "$1"
  for _ in $(seq 50); do e2e_has_window '退出提示' || return 0; sleep 0.1; done
  e2e_fail "the leave question stayed"
}
click_screen() { xdotool mousemove $(($1 - 3)) "$2" sleep 0.1 mousemove "$1" "$2" sleep 0.2 click 1; }
away() { xdotool mousemove 700 600; }
click_page() {
  local x y
  read -r x y _ _ <<<"$(e2e_geometry "$launcher")"
  xdotool mousemove $((x + 383 + $1)) $((y + 196 + $2)) sleep 0.2 click 1
}

# The VIP button's pixels: its mean grey over a few samples, one a line.
vip_samples() {  # count
  local x y
  read -r x y _ _ <<<"$(e2e_geometry "$game")"
  for _ in $(seq "$1"); do
    import -window root -crop "75x22+$((x + vip_left))+$((y + 9))" +repage "$E2E_TMP/vip.png"
    convert "$E2E_TMP/vip.png" -format '%[fx:mean]\n' info:
    sleep 0.2
  done
}
blinking() { (($(vip_samples 10 | sort -u | wc -l) >= 2)); }
steady() { (($(vip_samples 6 | sort -u | wc -l) == 1)); }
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

# Enters server 12 as a guest (trial account: the banner shows, the VIP button sits left of it)
# and waits for the game window, maximised over the whole screen.
enter_game() {
  local inits
  inits=$(count_requests /kefu/api/init)
  click_page 300 186
  game=$(wait_window_of_size 1920 1080 30) || e2e_fail "no game window"
  wait_for 20 at_least count_requests $((inits + 1)) /kefu/api/init || e2e_fail "the library was not bound"
}
leave_game() {
  click_screen $((1920 - 20)) 20
  answer_question Return
  wait_for 20 e2e_has_window FerrinAurvane || e2e_fail "no launcher"
  sleep 2
}
vip_left=$((1920 - 612))

e2e_run_app ns
launcher=$(e2e_wait_window FerrinAurvane 30) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
[[ -f "$E2E_APP_DIR/Lumichat_yx.so" ]] || e2e_fail "the plug-in package was not deployed"
wait_for 20 at_least count_requests 1 /game/s/wdAccess/ || e2e_fail "no access page"
sleep 2
click_page 50 244
wait_for 20 bash -c "curl -s '$E2E_PORTAL/__requests?path=/game/s/wdAccess/login' | grep -q trial" ||
  e2e_fail "no guest login"
sleep 1
curl -s -X POST -G --data-urlencode "name=客服小雅丽丽" --data-urlencode "state=在线" \
  "$E2E_PORTAL/__agent" >/dev/null

# 1. "ShowIM" binds the library, the VIP button shows (steady), and the first heartbeat goes out
#    at once.
enter_game
wait_for 5 at_least heartbeats 1 || e2e_fail "no heartbeat at once"
first_beat=$(date +%s)
requests / | grep '"c":"heartbeat"' | head -1 | grep -q '"type":"cs"' || e2e_fail "heartbeat shape"
away
sleep 1
steady || e2e_fail "the VIP button blinks before anything asked for it"
import -window root -crop "75x22+$vip_left+9" +repage "$E2E_TMP/vip-shown.png"
import -window root -crop "75x22+$((vip_left - 80))+9" +repage "$E2E_TMP/left-of-vip.png"
[[ "$(convert "$E2E_TMP/vip-shown.png" -format '%[fx:mean]' info:)" != \
  "$(convert "$E2E_TMP/left-of-vip.png" -format '%[fx:mean]' info:)" ]] || e2e_fail "no VIP button"
import -window root -crop 1920x40+0+0 "$E2E_ARTIFACTS/$E2E_NAME-caption.png"

# 2. A notice the portal pushes makes the button blink; the library's chat address is fetched and
#    the chat made ready, hidden.
links=$(count_requests /kefu/api/link)
uid=$(requests /kefu/api/init | sed -n 's/.*"uid":"\([^"]*\)".*/\1/p' | head -1)
control "/__notice?text=hello&uid=$uid"
wait_for 30 at_least count_requests $((links + 1)) /kefu/api/link || e2e_fail "the notice did not reach the program"
blinking || e2e_fail "the notice did not make the VIP button blink"
wait_for 20 at_least count_requests 1 /kefu/chat/ || e2e_fail "the chat page was not loaded"
sleep 1
window_of_size 831 673 >/dev/null && e2e_fail "the chat shows before the player asked"

# 3. The press shows the chat panel, centred over the game, with the agent in its title bar.
click_screen $((vip_left + 37)) 20
away
chat=$(wait_window_of_size 831 673 20) || e2e_fail "the press opened no chat panel"
# Its page had loaded while the panel was hidden; the engine draws it only now, and the player
# never sees the page's area empty meanwhile.
e2e_expect_no_black_frame 831x643+544+233 2 chat-mapped
e2e_expect_eq "chat panel place" "$(e2e_geometry "$chat")" "544 203 831 673"
wait_for 20 status_reads_agent ||
  e2e_fail "the title bar does not read 我正在和[客服小雅丽丽]聊天 (text ends at $(status_end))"
sleep 0.5
e2e_screenshot chat
import -window root -crop "831x673+544+203" "$E2E_ARTIFACTS/$E2E_NAME-chat-panel.png"

# Its title bar drags it, inside the game window only.
xdotool mousemove $((544 + 300)) $((203 + 12)) sleep 0.2 mousedown 1 sleep 0.1 \
  mousemove $((544 + 400)) $((203 + 100)) sleep 0.1 mousemove 1919 1079 sleep 0.3 mouseup 1
dragged() { [[ "$(e2e_geometry "$chat")" == "1089 407 831 673" ]]; }
wait_for 5 dragged || e2e_fail "the drag left the panel at $(e2e_geometry "$chat")"

# 4. The panel's close button closes it; the button stops blinking; the heartbeat has stopped.
click_screen $((1089 + 811)) $((407 + 12))
for _ in $(seq 50); do window_of_size 831 673 >/dev/null || break; sleep 0.1; done
window_of_size 831 673 >/dev/null && e2e_fail "the close button left the chat open"
away
sleep 1
steady || e2e_fail "the VIP button blinks after the chat closed"

# 5. A reporter the portal answers "0" reports once and stops, with its chat open.
control "/__heartbeat?answer=0"
leave_game
enter_game
wait_for 5 at_least heartbeats 2 || e2e_fail "no heartbeat from the second game"
second_beat=$(date +%s)
click_screen $((vip_left + 37)) 20
away
chat=$(wait_window_of_size 831 673 20) || e2e_fail "no chat in the second game"

# 6. A game window closed while its reporter sleeps and its chat is open: nothing more is sent.
control "/__heartbeat?answer=1"
sleep 2
leave_game
enter_game
wait_for 5 at_least heartbeats 3 || e2e_fail "no heartbeat from the third game"
click_screen $((vip_left + 37)) 20
chat=$(wait_window_of_size 831 673 20) || e2e_fail "no chat in the third game"
leave_game
third_beat=$(date +%s)
kill -0 "$E2E_APP_PID" || e2e_fail "the program ended"

# Past every reporter's next report: the first stopped with its chat, the second on "0", the
# third with its window.
e2e_log "waiting for the reporters' next minute"
sleep $((third_beat + 64 - $(date +%s)))
e2e_expect_eq "heartbeats after a minute" "$(heartbeats)" "3"
((second_beat + 60 < $(date +%s))) || e2e_fail "waited too little"

# 7. A notice while the program ends.
control "/__notice?text=bye&uid=$uid"
e2e_close "$launcher"
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end"
e2e_expect_eq "exit code" "$E2E_EXIT" "0"
e2e_log "ok"
