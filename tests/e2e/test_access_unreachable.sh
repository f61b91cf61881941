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
  # The launcher's artwork is on screen; the load fails at once (nothing answers, or the engine
  # refuses the port), and no page may ever cover the browser area's black.
  e2e_wait_drawn $((wx + 700)) $((wy + 120)) 60 || e2e_fail "the launcher was not drawn"
  area_not_black() { [[ "$(e2e_pixel $((wx + 600)) $((wy + 360)))" != "srgb(0,0,0)" ]]; }
  e2e_never 3 "a page covers the browser area" area_not_black
  e2e_screenshot unreachable
  e2e_close "$win"
  e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end after the close request"
  e2e_expect_eq "exit code" "$E2E_EXIT" "0"
done
e2e_log "ok"
