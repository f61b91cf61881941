#!/usr/bin/env bash
# The installed copy started with "ns" maps its launcher centred on the screen, records the keys
# of its first start, and on the desktop's close request saves its settings and ends cleanly.
source "$(dirname "$0")/harness.sh" "$@"
e2e_start

ini="$E2E_APP_DIR/static.ini"
printf '[mrvq]\r\nfilename=12345_678.exe\r\nstart=0\r\n' >"$ini"

e2e_run_app ns
win=$(e2e_wait_window FerrinAurvane 30) || e2e_fail "no window FerrinAurvane: $(cat "$E2E_TMP/app.log")"
# The window manager may place the window a moment after it is mapped.
for _ in $(seq 300); do [[ "$(e2e_geometry "$win")" == "363 177 1194 725" ]] && break; sleep 0.1; done
e2e_expect_eq "geometry" "$(e2e_geometry "$win")" "363 177 1194 725"
e2e_screenshot launcher

e2e_expect_eq "start" "$(e2e_ini "$ini" start | tr -d '\r')" "1"
e2e_expect_eq "filename" "$(e2e_ini "$ini" filename | tr -d '\r')" "678"
e2e_expect_eq "uid" "$(e2e_ini "$ini" uid | tr -d '\r')" "12345"

e2e_close "$win"
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end after the close request"
e2e_expect_eq "exit code" "$E2E_EXIT" "0"
e2e_expect_eq "CloseType" "$(e2e_ini "$ini" CloseType | tr -d '\r')" "0"
e2e_expect_eq "AutoStart" "$(e2e_ini "$ini" AutoStart | tr -d '\r')" "0"
e2e_expect_eq "hotkey" "$(e2e_ini "$ini" hotkey | tr -d '\r')" "121"
e2e_expect_eq "hotName" "$(e2e_ini "$ini" hotName | tr -d '\r')" "F10"
e2e_log "ok"
