#!/usr/bin/env bash
# The boss-key dialog on the real backend. From the game's 老板键 button it shows the current key
# (F10); a key another client holds (Ctrl+F11) is refused with "注册热键失败", the dialog stays and
# F10 still works; once the key is free, Ctrl+F11 is taken: it then hides and shows the game
# while F10 no longer does, the caption's tooltip names it, and it is in static.ini after exit. A
# dialog open while the game window is closed goes with it.
source "$(dirname "$0")/harness.sh" "$@"
e2e_start
e2e_start_portal
port=${E2E_PORTAL##*:}
host="127.0.0.1:$port"

ini="$E2E_APP_DIR/static.ini"
printf '[mrvq]\r\nfilename=12345_678.exe\r\nstart=1\r\nCloseType=2\r\nPortalHost=%s\r\nGameHost=%s\r\nPayHost=%s\r\nForumHost=%s\r\nServiceHost=%s\r\n' \
  "$host" "$host" "$host" "$host" "$host" >"$ini"

requests() { curl -s "$E2E_PORTAL/__requests?path=$1" | sed 's/},{"seq"/}\n{"seq"/g'; }
count_requests() { requests "$1" | grep -c '"method":"GET"' || true; }
wait_requests() {  # path, at least n, timeout s
  for _ in $(seq $(($3 * 10))); do
    (($(count_requests "$1") >= $2)) && return 0
    sleep 0.1
  done
  return 1
}
window_of_size() {  # width height
  local id
  for id in $(xdotool search --onlyvisible --name '^FerrinAurvane$' 2>/dev/null); do
    read -r _ _ w h <<<"$(e2e_geometry "$id")"
    [[ "$w $h" == "$1 $2" ]] && { echo "$id"; return 0; }
  done
  return 1
}
# Hovers and clicks a point of window $1 given in its client coordinates.
click_at() {
  local x y
  read -r x y _ _ <<<"$(e2e_geometry "$1")"
  xdotool mousemove $((x + $2 - 3)) $((y + $3)) sleep 0.1 mousemove $((x + $2)) $((y + $3)) \
    sleep 0.2 click 1
}
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
# Waits up to 10 s for window $1 to be (IsViewable) or not be (IsUnMapped) on show.
expect_map() {
  for _ in $(seq 100); do
    xwininfo -id "$1" 2>/dev/null | grep -q "Map State: $2" && return 0
    sleep 0.1
  done
  e2e_fail "$3: window $1 is not $2"
}
# The message box titled $1 (a dialog-type window), waiting up to 10 s.
message_box() {
  local id
  for _ in $(seq 100); do
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
      xprop -id "$id" _NET_WM_WINDOW_TYPE | grep -q DIALOG && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
focus() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"; sleep 0.2; }
open_dialog() {
  click_at "$game" $((1920 - 128)) 20
  dialog=$(e2e_wait_window 老板键 10) || e2e_fail "no boss-key dialog"
  # It takes the keyboard as it comes up.
  for _ in $(seq 50); do
    [[ "$(xdotool getactivewindow 2>/dev/null)" == "$dialog" ]] && return 0
    sleep 0.1
  done
  e2e_fail "the boss-key dialog did not take the keyboard"
}
# Answers the leave question with OK.
leave_game() {
  local box
  box=$(message_box 退出提示) || e2e_fail "no leave question"
  focus "$box"
  xdotool key Return
  for _ in $(seq 100); do viewable "$launcher" && return 0; sleep 0.1; done
  e2e_fail "the launcher did not come back"
}
play() {
  local before
  before=$(count_requests /game/play/)
  read -r x y _ _ <<<"$(e2e_geometry "$launcher")"
  xdotool mousemove $((x + 383 + 300)) $((y + 196 + 186)) sleep 0.2 click 1
  for _ in $(seq 200); do game=$(window_of_size 1920 1080) && break; sleep 0.1; done
  [[ -n "${game:-}" ]] || e2e_fail "no game window"
  wait_requests /game/play/ $((before + 1)) 20 || e2e_fail "the game page was not requested"
  sleep 1
}

e2e_run_app ns
launcher=$(e2e_wait_window FerrinAurvane 30) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
wait_requests /game/s/wdAccess/ 1 20 || e2e_fail "the access page was not requested"
sleep 2
read -r x y _ _ <<<"$(e2e_geometry "$launcher")"
xdotool mousemove $((x + 383 + 50)) $((y + 196 + 244)) sleep 0.2 click 1
for _ in $(seq 100); do requests /game/s/wdAccess/login | grep -q '"mode":"trial"' && break; sleep 0.1; done
sleep 1
game=""
play

open_dialog
e2e_expect_eq "dialog size" "$(e2e_geometry "$dialog" | cut -d' ' -f3,4)" "355 169"
e2e_screenshot dialog
xdotool key ctrl+F11
sleep 0.5
e2e_screenshot dialog-ctrl-f11

# Meanwhile another client takes Ctrl+F11 (X's Control mask is 4): OK is refused.
"$E2E_GRAB_KEY" hold F11 4 >"$E2E_TMP/grab.out" 2>&1 &
grabber=$!
E2E_PIDS+=("$grabber")
for _ in $(seq 100); do grep -q grabbed "$E2E_TMP/grab.out" && break; sleep 0.1; done
grep -q grabbed "$E2E_TMP/grab.out" || e2e_fail "the helper could not grab Ctrl+F11"
click_at "$dialog" 269 83
box=$(message_box FerrinAurvane) || e2e_fail "no refusal shown"
e2e_screenshot refused
focus "$box"
xdotool key Return
for _ in $(seq 50); do xwininfo -id "$box" >/dev/null 2>&1 || break; sleep 0.1; done
viewable "$dialog" || e2e_fail "the dialog closed after the refusal"
# The old key still works: F10 hides the game (the dialog with it) and brings it back.
xdotool key F10
expect_map "$game" IsUnMapped "F10 after the refusal"
xdotool key F10
expect_map "$game" IsViewable "F10 again after the refusal"

# The key is free again: OK takes it.
kill "$grabber"
for _ in $(seq 50); do kill -0 "$grabber" 2>/dev/null || break; sleep 0.1; done
viewable "$dialog" || dialog=$(e2e_wait_window 老板键 10) || e2e_fail "the dialog is gone"
click_at "$dialog" 269 83
for _ in $(seq 100); do viewable "$dialog" || break; sleep 0.1; done
viewable "$dialog" && e2e_fail "OK did not close the dialog"
message_box FerrinAurvane >/dev/null 2>&1 && e2e_fail "the free key was refused too"

# F10 no longer hides the game; Ctrl+F11 hides and shows it.
focus "$game"
xdotool key F10
sleep 1
viewable "$game" || e2e_fail "F10 still hides the game"
xdotool key ctrl+F11
expect_map "$game" IsUnMapped "Ctrl+F11"
xdotool key ctrl+F11
expect_map "$game" IsViewable "Ctrl+F11 again"
# The tooltip of the 老板键 button names the new key.
read -r gx gy _ _ <<<"$(e2e_geometry "$game")"
xdotool mousemove $((gx + 1920 - 131)) $((gy + 20)) sleep 0.1 mousemove $((gx + 1920 - 128)) $((gy + 20))
sleep 2
e2e_screenshot tooltip

# A dialog open while the window manager closes the game window goes with it.
open_dialog
e2e_close "$game"
leave_game
for _ in $(seq 50); do viewable "$dialog" || break; sleep 0.1; done
viewable "$dialog" && e2e_fail "the dialog outlived the game window"
kill -0 "$E2E_APP_PID" 2>/dev/null || e2e_fail "the program ended: $(cat "$E2E_TMP/app.log")"
e2e_screenshot after-game-closed

e2e_close "$launcher"
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end"
e2e_expect_eq "exit code" "$E2E_EXIT" "0"
e2e_expect_eq "hotkey" "$(e2e_ini "$ini" hotkey | tr -d '\r')" "131194"
e2e_expect_eq "hotName" "$(e2e_ini "$ini" hotName | tr -d '\r')" "Ctrl + F11"
e2e_log "ok"
