#!/usr/bin/env bash
# The launcher as a player sees it: its artwork with transparent margins and the access page in
# its browser area; a side button opens its page in the default browser (a stub browser records
# it); the close button's question answered with the keyboard: Escape keeps the program, Return
# ends it.
source "$(dirname "$0")/harness.sh" "$@"
e2e_start
xcompmgr >/dev/null 2>&1 &
E2E_PIDS+=($!)
e2e_start_portal
port=${E2E_PORTAL##*:}

e2e_stub_browser

hosts="PortalHost=127.0.0.1:$port\nGameHost=127.0.0.1:$port\nPayHost=127.0.0.1:$port"
hosts="$hosts\nForumHost=127.0.0.1:$port\nServiceHost=127.0.0.1:$port"
printf "[mrvq]\nstart=1\n$hosts\n" >"$E2E_APP_DIR/static.ini"
e2e_run_app ns
win=$(e2e_wait_window FerrinAurvane 30) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
read -r wx wy _ _ < <(e2e_geometry "$win")

# Wait for the access page: requested, then drawn in the browser area (its dialog is revealed
# once the page has loaded).
e2e_wait_requests /game/s/wdAccess/ 60 || e2e_fail "the access page was not requested"
e2e_wait_drawn $((wx + 500)) $((wy + 260)) 60 || e2e_fail "the access page was not drawn"
shot="$E2E_ARTIFACTS/$E2E_NAME-launcher.png"
e2e_screenshot launcher
pixel() { convert "$shot" -format "%[pixel:p{$1,$2}]" info:; }
root=$(pixel 5 5)
e2e_expect_eq "transparent margin" "$(pixel $((wx + 3)) $((wy + 3)))" "$root"
[[ "$(pixel $((wx + 700)) $((wy + 120)))" != "$root" ]] || e2e_fail "no artwork at the title"
# The access page inside the browser area: not black, not the root.
page=$(pixel $((wx + 500)) $((wy + 260)))
[[ "$page" != "$root" && "$page" != "srgb(0,0,0)" ]] || e2e_fail "no page in the browser area: $page"

# The home page button.
xdotool mousemove $((wx + 1076)) $((wy + 206)) mousemove $((wx + 1078)) $((wy + 207)) click 1
e2e_wait_opened "http://" 30 || e2e_fail "the home page button opened nothing"
e2e_expect_eq "opened page" "$(cat "$E2E_OPENED")" "http://127.0.0.1:$port/"

# The close button asks; Escape answers Cancel.
ask() {
  xdotool mousemove $((wx + 990)) $((wy + 118)) mousemove $((wx + 991)) $((wy + 119)) click 1
  local box
  box=$(e2e_wait_window "退出提示" 30) || e2e_fail "no exit question"
  xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
  e2e_screenshot question
  xdotool key "$1"
}
ask Escape
for _ in $(seq 300); do e2e_has_window "退出提示" || break; sleep 0.1; done
e2e_has_window "退出提示" && e2e_fail "Escape left the question up"
e2e_has_window FerrinAurvane || e2e_fail "Escape closed the launcher"
kill -0 "$E2E_APP_PID" || e2e_fail "the program ended on Cancel"
ask Return
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "Return did not end the program"
e2e_expect_eq "exit code" "$E2E_EXIT" "0"
e2e_log "ok"
