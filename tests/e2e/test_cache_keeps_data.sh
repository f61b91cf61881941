#!/usr/bin/env bash
# Cache clearing from the game window's caption takes the engine's cached responses and keeps
# what pages keep for the player: a page's value in local and session storage is still there
# when the page loads again after the clearing (F9), while a response the engine had cached is
# asked for again.
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/game_windows.sh"
e2e_start
e2e_start_portal
game_open="$(dirname "$E2E_PROGRAM")/bench/engine/mrvq_game_open"
[[ -x "$game_open" ]] || e2e_fail "no $game_open"

"$game_open" "$E2E_PORTAL/test/storage.html?put=volume-7" --trial >"$E2E_TMP/game.out" 2>"$E2E_TMP/game.err" &
E2E_PIDS+=("$!")
pid=$!
e2e_wait_report "storage local=none session=none" 60 || e2e_fail "the page did not start from empty storage"
game=""
find_game() { game=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1 | grep .); }
e2e_wait_for 60 find_game || e2e_fail "no game window"
gw_wait_caption

# The page's fetches come from the engine's cache: five answers, one request.
e2e_wait_report "storage fetched 5" 60 || e2e_fail "the page's fetches were not answered"
e2e_expect_eq "requests for the cached answer" "$(e2e_count_requests /test/cached.txt)" "1"

read -r _ _ width _ <<<"$(e2e_geometry "$game")"
e2e_click_at "$game" $((width - 203)) 20
e2e_wait_window "清除提示" 60 >/dev/null || e2e_fail "no report box after the clearing"
e2e_answer "清除提示" Return
# The engine's cache is empty: the page's next fetch reaches the portal.
e2e_wait_requests /test/cached.txt 60 2 || e2e_fail "the cached answer was not asked for again after the clearing"

# The page loads again and finds what it kept.
e2e_focus "$game"
before=$(e2e_count_requests /test/storage.html)
xdotool key F9
e2e_wait_requests /test/storage.html 60 $((before + 1)) || e2e_fail "F9 did not load the page again"
e2e_wait_report "storage local=volume-7 session=volume-7" 60 ||
  e2e_fail "the page's storage was cleared: $(e2e_requests /test/report.txt | grep -o '"what":"storage local[^"]*"' | tail -1)"
kill -0 "$pid" || e2e_fail "the game window ended"
e2e_log "ok"
