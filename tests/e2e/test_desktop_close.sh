#!/usr/bin/env bash
# The window manager's close request aimed at the access page (Alt+F4 while the page has the
# focus) is the launcher's own close: with "CloseType" 2 the program ends and saves its settings;
# with "CloseType" 1 the launcher and its page hide to the tray together, without a question,
# and the boss key brings both back together, the same page on top.
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/launcher_windows.sh"
e2e_start
e2e_start_portal
ini="$E2E_APP_DIR/static.ini"
access_pages() { e2e_count_requests /game/s/wdAccess/; }

lw_write_ini 2
e2e_run_app ns
launcher=$(lw_launcher) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
dialog=$(lw_dialog) || e2e_fail "the access page never showed"
wmctrl -i -c "$dialog"
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end after the page's close request"
e2e_expect_eq "exit code" "$E2E_EXIT" "0"
e2e_expect_eq "hotkey saved" "$(e2e_ini "$ini" hotkey | tr -d '\r')" "121"

lw_write_ini 1
e2e_run_app ns
launcher=$(lw_launcher) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
dialog=$(lw_dialog) || e2e_fail "the access page never showed"
pages=$(access_pages)
wmctrl -i -c "$dialog"
lw_expect_mapped "$launcher" no "after the page's close request"
lw_expect_mapped "$dialog" no "after the page's close request"
# The question, had there been one, would have come before the windows went.
e2e_has_window '退出提示' && e2e_fail "the close request asked a question"
kill -0 "$E2E_APP_PID" 2>/dev/null || e2e_fail "the program ended with CloseType 1"

e2e_key F10
lw_expect_mapped "$launcher" yes "after F10"
lw_expect_mapped "$dialog" yes "after F10"
lw_expect_above "$dialog" "$launcher" "after F10"
lw_expect_page_drawn "$dialog" "after F10"
e2e_screenshot back
e2e_expect_eq "access page loads" "$(access_pages)" "$pages"

# The launcher's own close request hides both the same way.
e2e_close "$launcher"
lw_expect_mapped "$launcher" no "after the launcher's close request"
lw_expect_mapped "$dialog" no "after the launcher's close request"
kill "$E2E_APP_PID"
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end"
e2e_log "ok"
