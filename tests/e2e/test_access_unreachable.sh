#!/usr/bin/env bash
# An access page that never loads leaves the access dialog hidden — the browser area shows the
# artwork's black, not an empty page — and the launcher usable: the desktop's close still ends the
# program. Two ways of never loading: nothing answers on the portal's port, and a port the engine
# refuses to use.
source "$(dirname "$0")/harness.sh" "$@"
e2e_start
for port in 18799 1; do
  printf '[mrvq]\nstart=1\nPortalHost=127.0.0.1:%s\n' "$port" >"$E2E_APP_DIR/static.ini"
  e2e_run_app ns
  win=$(e2e_wait_window FerrinAurvane 30) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
  read -r wx wy _ _ < <(e2e_geometry "$win")
  sleep 4
  e2e_screenshot unreachable
  shot="$E2E_ARTIFACTS/$E2E_NAME-unreachable.png"
  pixel=$(convert "$shot" -format "%[pixel:p{$((wx + 600)),$((wy + 360))}]" info:)
  e2e_expect_eq "browser area" "$pixel" "srgb(0,0,0)"
  e2e_close "$win"
  e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end after the close request"
  e2e_expect_eq "exit code" "$E2E_EXIT" "0"
done
e2e_log "ok"
