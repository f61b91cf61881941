#!/usr/bin/env bash
# The settings dialog from the XEmbed tray's "设置". On first use it suggests hiding to the tray;
# asked for twice it is still one dialog; Cancel changes nothing; OK with "最小化到托盘" makes the
# launcher's close button hide it to the tray at once, and the choice is in static.ini after
# "退出".
source "$(dirname "$0")/harness.sh" "$@"
e2e_start
e2e_start_tray

launcher_window() {
  local id
  for _ in $(seq 300); do
    for id in $(xdotool search --onlyvisible --name '^FerrinAurvane$' 2>/dev/null); do
      [[ "$(e2e_geometry "$id" | cut -d' ' -f3,4)" == "1194 725" ]] && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
expect_launcher() {
  for _ in $(seq 100); do
    xwininfo -id "$launcher" | grep -q "Map State: $1" && return 0
    sleep 0.1
  done
  e2e_fail "$2: the launcher is not $1"
}
# Right-clicks the tray icon and chooses item $1 (1 to 4) with the keyboard.
choose() {
  local id menu=""
  xdotool mousemove --window "$icon" 10 10 click 3
  for _ in $(seq 100); do
    for id in $(xdotool search --onlyvisible --pid "$E2E_APP_PID" 2>/dev/null); do
      xprop -id "$id" _NET_WM_WINDOW_TYPE | grep -q POPUP_MENU && { menu=$id; break 2; }
    done
    sleep 0.1
  done
  [[ -n "$menu" ]] || e2e_fail "no menu after a right click on the tray icon"
  for _ in $(seq "$1"); do xdotool key Down; done
  xdotool key Return
}
# Hovers and clicks a point of window $1 given in its client coordinates.
click_at() {
  local x y
  read -r x y _ _ <<<"$(e2e_geometry "$1")"
  xdotool mousemove $((x + $2 - 3)) $((y + $3)) sleep 0.1 mousemove $((x + $2)) $((y + $3)) \
    sleep 0.2 click 1
}
settings_windows() { xdotool search --onlyvisible --name '^设置$' 2>/dev/null | wc -l; }
gone() {
  for _ in $(seq 100); do
    xwininfo -id "$1" 2>/dev/null | grep -q IsViewable || return 0
    sleep 0.1
  done
  return 1
}

ini="$E2E_APP_DIR/static.ini"
printf '[mrvq]\r\nstart=1\r\n' >"$ini"
e2e_run_app ns
launcher=$(launcher_window) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
icon=$(e2e_tray_icon) || e2e_fail "no icon docked in the tray"

# "设置" is the third item. Asked for again while it is open, it stays one dialog.
choose 3
dialog=$(e2e_wait_window 设置 10) || e2e_fail "no settings dialog"
e2e_expect_eq "dialog size" "$(e2e_geometry "$dialog" | cut -d' ' -f3,4)" "340 200"
sleep 0.5
e2e_screenshot first-use
choose 3
sleep 1
e2e_expect_eq "settings dialogs" "$(settings_windows)" "1"

# Escape is Cancel: the close button still exits after its question.
xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus --sync "$dialog"
xdotool key Escape
gone "$dialog" || e2e_fail "Escape did not close the dialog"

# OK with the suggested "最小化到托盘".
choose 3
dialog=$(e2e_wait_window 设置 10) || e2e_fail "no settings dialog the second time"
sleep 0.5
click_at "$dialog" 48 143  # 开机自动启动客户端 off
click_at "$dialog" 48 143  # and on again
click_at "$dialog" 175 177
gone "$dialog" || e2e_fail "OK did not close the dialog"

# The launcher's close button now hides it to the tray (after the exit question).
click_at "$launcher" 990 120
for _ in $(seq 100); do question=$(xdotool search --onlyvisible --name '^退出提示$' 2>/dev/null | head -1) && [[ -n "$question" ]] && break; sleep 0.1; done
[[ -n "${question:-}" ]] || e2e_fail "no exit question"
xdotool windowactivate --sync "$question" 2>/dev/null || xdotool windowfocus --sync "$question"
sleep 0.2
xdotool key Return
expect_launcher IsUnMapped "after the close button"
kill -0 "$E2E_APP_PID" 2>/dev/null || e2e_fail "the program ended instead of hiding"
e2e_screenshot hidden-to-tray
# With the launcher hidden in the tray the dialog still shows, and the launcher stays hidden after
# it.
choose 3
dialog=$(e2e_wait_window 设置 10) || e2e_fail "no settings dialog while the launcher is hidden"
e2e_screenshot hidden-launcher-settings
xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus --sync "$dialog"
xdotool key Escape
gone "$dialog" || e2e_fail "Escape did not close the dialog"
sleep 0.5
expect_launcher IsUnMapped "after the dialog over the hidden launcher"

# "退出" ends it; the choices are written.
choose 4
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end after 退出"
e2e_expect_eq "exit code" "$E2E_EXIT" "0"
e2e_expect_eq "CloseType" "$(e2e_ini "$ini" CloseType | tr -d '\r')" "1"
e2e_expect_eq "AutoStart" "$(e2e_ini "$ini" AutoStart | tr -d '\r')" "1"
# This copy is not the installed one: it registers nothing with the desktop session.
[[ -e "$HOME/.config/autostart/mrxolbendifavq.desktop" ]] && e2e_fail "a copy outside the install folder wrote an autostart entry"
e2e_log "ok"
