#!/usr/bin/env bash
# The program's message boxes read whole on the real backend: the launcher's exit question
# (caption 退出提示, the question icon) and the cache report from the tray (caption 清除提示), each
# as wide as its caption needs in the window manager's title bar. Cancel on the question leaves
# the launcher as it was.
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/launcher_windows.sh"
e2e_start
e2e_start_portal
e2e_start_tray
lw_write_ini 0

e2e_run_app ns
launcher=$(lw_launcher) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"

# The launcher's close button (972, 103, 1010, 136) asks before leaving.
e2e_click_at "$launcher" 990 120
box=$(e2e_wait_window 退出提示 30) || e2e_fail "no exit question after the close button"
e2e_expect_caption_whole "$box" 退出提示 exit-question-title
e2e_expect_box_icon "$box" exit-question-icon
e2e_focus "$box"
xdotool key Escape
e2e_wait_gone "$box" 30 || e2e_fail "the exit question stayed after Cancel"
lw_expect_mapped "$launcher" yes "after Cancel on the exit question"

# 清除缓存 from the tray menu ends with its report.
icon=$(e2e_tray_icon) || e2e_fail "no icon docked in the tray"
e2e_tray_choose "$icon" 2
box=$(e2e_wait_window 清除提示 60) || e2e_fail "no report after 清除缓存"
e2e_expect_caption_whole "$box" 清除提示 cache-report-title
e2e_focus "$box"
xdotool key Return
e2e_wait_gone "$box" 30 || e2e_fail "the cache report stayed"

e2e_close "$launcher"
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end"
e2e_expect_eq "exit code" "$E2E_EXIT" "0"
e2e_log "ok"
