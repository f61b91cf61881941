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
for _ in $(seq 100); do grep -q '^ready' "$host_out" && break; sleep 0.1; done
grep -q '^ready' "$host_out" || e2e_fail "the host did not start: $(cat "$E2E_TMP/host.err")"

ini="$E2E_APP_DIR/static.ini"
printf '[mrvq]\r\nstart=1\r\nCloseType=2\r\n' >"$ini"
e2e_run_app ns
launcher=$(e2e_wait_window FerrinAurvane 30) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
for _ in $(seq 200); do (($(grep -c '^clicked' "$host_out") >= 3)) && break; sleep 0.1; done
grep -q '^registered' "$host_out" || e2e_fail "the icon did not register: $(cat "$E2E_TMP/host.err")"
grep -q '^item' "$host_out" || e2e_fail "the menu was not read: $(cat "$host_out" "$E2E_TMP/host.err")"
e2e_expect_eq "choices sent" "$(grep -c '^clicked' "$host_out")" "3"
e2e_expect_eq "menu" "$(sed -n 's/^item [0-9]* //p' "$host_out" | paste -sd'|')" \
  "隐藏/显示(F10)|清除缓存|设置|退出"

report=$(e2e_wait_window 清除提示 20) || e2e_fail "清除缓存 reported nothing"
dialog=$(e2e_wait_window 设置 10) || e2e_fail "设置 did not open the settings dialog"
e2e_expect_eq "dialog size" "$(e2e_geometry "$dialog" | cut -d' ' -f3,4)" "340 200"
e2e_screenshot settings
xdotool windowactivate --sync "$report" 2>/dev/null || xdotool windowfocus --sync "$report"
xdotool key Return
sleep 1
e2e_expect_eq "settings dialogs" "$(xdotool search --onlyvisible --name '^设置$' | wc -l)" "1"

xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus --sync "$dialog"
xdotool key Escape
for _ in $(seq 100); do e2e_has_window 设置 || break; sleep 0.1; done
e2e_has_window 设置 && e2e_fail "Escape did not close the dialog"
e2e_close "$launcher"
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end"
e2e_expect_eq "exit code" "$E2E_EXIT" "0"
e2e_log "ok"
