#!/usr/bin/env bash
# Started with "-hh" the launcher is created but maps no window; its first-start keys are still
# written.
source "$(dirname "$0")/harness.sh" "$@"
e2e_start

ini="$E2E_APP_DIR/static.ini"
# The installed copy's configuration: without it "-hh" would install instead.
printf '[mrvq]\ninner=1\nstart=0\n' >"$ini"
e2e_run_app -hh
# The first-start keys are written while the launcher is created: from then on a window that the
# program maps would show.
for _ in $(seq 600); do [[ "$(e2e_ini "$ini" start)" == "1" ]] && break; sleep 0.1; done
[[ -s "$ini" ]] || e2e_fail "no settings written: $(cat "$E2E_TMP/app.log")"
e2e_never 2 "a window was mapped" e2e_has_window FerrinAurvane
kill -0 "$E2E_APP_PID" 2>/dev/null || e2e_fail "the program ended: $(cat "$E2E_TMP/app.log")"
e2e_expect_eq "start" "$(e2e_ini "$ini" start)" "1"
e2e_screenshot hidden
e2e_log "ok"
