#!/usr/bin/env bash
# The tray icon where the desktop shows StatusNotifierItems (most current desktops): with a
# watcher and host on the session bus the icon registers there, its menu (com.canonical.dbusmenu)
# has the four items in order; choosing "清除缓存" from the host clears the cache and reports it,
# and choosing "设置" opens the settings dialog; chosen twice, it is still one dialog.
source "$(dirname "$0")/harness.sh" "$@"
e2e_start

host_out="$E2E_TMP/host.out"
/usr/bin/python3 "$(dirname "$0")/sni_host.py" 清除缓存 设置 设置 >"$host_out" 2>"$E2E_TMP/host.err" &
E2E_PIDS+=($!)
e2e_wait_for 30 grep -q '^ready' "$host_out" || e2e_fail "the host did not start: $(cat "$E2E_TMP/host.err")"

ini="$E2E_APP_DIR/static.ini"
printf '[mrvq]\r\nstart=1\r\nCloseType=2\r\n' >"$ini"
e2e_run_app ns
launcher=$(e2e_wait_window_of_size "$E2E_APP_PID" 1194 725 60) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
three_clicks() { (($(grep -c '^clicked' "$host_out") >= 3)); }
e2e_wait_for 60 three_clicks || true
grep -q '^registered' "$host_out" || e2e_fail "the icon did not register: $(cat "$E2E_TMP/host.err")"
grep -q '^item' "$host_out" || e2e_fail "the menu was not read: $(cat "$host_out" "$E2E_TMP/host.err")"
e2e_expect_eq "choices sent" "$(grep -c '^clicked' "$host_out")" "3"
e2e_expect_eq "menu" "$(sed -n 's/^item [0-9]* //p' "$host_out" | paste -sd'|')" \
  "隐藏/显示(F10)|清除缓存|设置|退出"

report=$(e2e_wait_window 清除提示 60) || e2e_fail "清除缓存 reported nothing"
dialog=$(e2e_wait_window 设置 60) || e2e_fail "设置 did not open the settings dialog"
e2e_expect_eq "dialog size" "$(e2e_geometry "$dialog" | cut -d' ' -f3,4)" "340 200"
e2e_screenshot settings
e2e_focus "$report"
xdotool key Return
e2e_wait_gone "$report" 30 || e2e_fail "the report box stayed"
# The host sent the second 设置 a second after the first; a second dialog would have come with it.
# A negative check: none may come within 2 s.
two_dialogs() { (($(xdotool search --onlyvisible --name '^设置$' 2>/dev/null | wc -l) > 1)); }
e2e_never 2 "a second settings dialog" two_dialogs

e2e_focus "$dialog"
xdotool key Escape
e2e_wait_gone "$dialog" 30 || e2e_fail "Escape did not close the dialog"
e2e_close "$launcher"
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end"
e2e_expect_eq "exit code" "$E2E_EXIT" "0"
e2e_log "ok"
