#!/usr/bin/env bash
# The settings dialog from the XEmbed tray's "设置". On first use it suggests hiding to the tray;
# asked for twice it is still one dialog; Cancel changes nothing; OK with "最小化到托盘" makes the
# launcher's close button hide it to the tray at once, and the choice is in static.ini after
# "退出".
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/launcher_windows.sh"
e2e_start
e2e_start_tray

expect_launcher() { lw_expect_mapped "$launcher" "$1" "$2"; }
choose() { e2e_tray_choose "$icon" "$1"; }
settings_windows() { xdotool search --onlyvisible --name '^设置$' 2>/dev/null | wc -l; }

ini="$E2E_APP_DIR/static.ini"
printf '[mrvq]\r\nstart=1\r\n' >"$ini"
e2e_run_app ns
launcher=$(lw_launcher) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
icon=$(e2e_tray_icon) || e2e_fail "no icon docked in the tray"

# "设置" is the third item. Asked for again while it is open, it stays one dialog.
choose 3
dialog=$(e2e_wait_window 设置 30) || e2e_fail "no settings dialog"
e2e_expect_eq "dialog size" "$(e2e_geometry "$dialog" | cut -d' ' -f3,4)" "340 200"
e2e_screenshot first-use
choose 3
# The menu item acts as its menu goes; a second dialog would come at once. A negative check: none
# may come within 2 s.
two_dialogs() { (($(settings_windows) > 1)); }
e2e_never 2 "a second settings dialog" two_dialogs

# Escape is Cancel: the close button still exits after its question.
e2e_focus "$dialog"
xdotool key Escape
e2e_wait_gone "$dialog" 30 || e2e_fail "Escape did not close the dialog"

# OK with the suggested "最小化到托盘".
choose 3
dialog=$(e2e_wait_window 设置 30) || e2e_fail "no settings dialog the second time"
dialog_drawn() {
  local x y
  read -r x y _ _ <<<"$(e2e_geometry "$dialog")"
  e2e_wait_drawn $((x + 175)) $((y + 177)) 60 || e2e_fail "the settings dialog was not drawn"
}
dialog_drawn
e2e_click_at "$dialog" 48 143  # 开机自动启动客户端 off
e2e_click_at "$dialog" 48 143  # and on again
e2e_click_at "$dialog" 175 177
e2e_wait_gone "$dialog" 30 || e2e_fail "OK did not close the dialog"

# The launcher's close button now hides it to the tray (after the exit question).
e2e_click_at "$launcher" 990 120
e2e_answer "退出提示" Return
expect_launcher no "after the close button"
kill -0 "$E2E_APP_PID" 2>/dev/null || e2e_fail "the program ended instead of hiding"
e2e_screenshot hidden-to-tray
# With the launcher hidden in the tray the dialog still shows, and the launcher stays hidden after
# it.
choose 3
dialog=$(e2e_wait_window 设置 30) || e2e_fail "no settings dialog while the launcher is hidden"
e2e_screenshot hidden-launcher-settings
e2e_focus "$dialog"
xdotool key Escape
e2e_wait_gone "$dialog" 30 || e2e_fail "Escape did not close the dialog"
# A negative check: the launcher must not come up in the 2 s after the dialog went.
e2e_never 2 "the launcher came up after the dialog over the hidden launcher" e2e_mapped "$launcher"

# "退出" ends it; the choices are written.
choose 4
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end after 退出"
e2e_expect_eq "exit code" "$E2E_EXIT" "0"
e2e_expect_eq "CloseType" "$(e2e_ini "$ini" CloseType | tr -d '\r')" "1"
e2e_expect_eq "AutoStart" "$(e2e_ini "$ini" AutoStart | tr -d '\r')" "1"
# This copy is not the installed one: it registers nothing with the desktop session.
[[ -e "$HOME/.config/autostart/mrxolbendifavq.desktop" ]] && e2e_fail "a copy outside the install folder wrote an autostart entry"
e2e_log "ok"
