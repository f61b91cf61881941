#!/usr/bin/env bash
# Pop-ups of the access page: an advertisement frame of another origin that clicks its own
# target=_blank link from script and calls window.open by itself opens nothing; window.open after
# the player's real click opens the address in the default browser (a stub records it).
source "$(dirname "$0")/harness.sh" "$@"
e2e_start
e2e_stub_browser

# The portal serves the test page at the access page's address.
pages="$E2E_TMP/pages"
cp -r "$E2E_PAGES" "$pages"
cp "$E2E_PAGES/test/access-popups.html" "$pages/game/s/wdAccess/index.html"
e2e_start_portal --pages "$pages"
port=${E2E_PORTAL##*:}
printf '[mrvq]\nstart=1\nPortalHost=127.0.0.1:%s\n' "$port" >"$E2E_APP_DIR/static.ini"

e2e_run_app ns
e2e_wait_window FerrinAurvane 30 >/dev/null || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
e2e_wait_report ad-done 30 || e2e_fail "the advertisement frame did not finish"
dialog=$(e2e_wait_window_of_size "$E2E_APP_PID" 604 333 30) || e2e_fail "the access page was not shown"

# The player clicks the page's button. Its pop-up reaches the stub browser; the frame's earlier
# ones, had any been let through, would have reached it before.
xdotool mousemove --window "$dialog" 300 100 click 1
e2e_wait_report clicked 20 || e2e_fail "the click did not reach the page"
e2e_wait_opened "/test/target.html?n=clicked" 20 ||
  e2e_fail "the clicked pop-up did not open: $(cat "$E2E_OPENED" 2>/dev/null)"
e2e_expect_eq "addresses opened" "$(wc -l <"$E2E_OPENED")" "1"
e2e_screenshot clicked

e2e_close "$(e2e_wait_window FerrinAurvane 5)"
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end after the close request"
e2e_log "ok"
