#!/usr/bin/env bash
# Hostile game pages leave the game window usable: pop-ups a script opens on its own, a page
# that navigates in a loop, a title-change storm, dialogs, an address that does not load. After a
# few seconds of each the window is still there, no other window has appeared, nothing went to
# the default browser, and the window still answers: the desktop's close request brings up the
# leave question, and Escape keeps playing.
source "$(dirname "$0")/harness.sh" "$@"
e2e_start
e2e_start_portal
game_open="$(dirname "$E2E_PROGRAM")/bench/engine/mrvq_game_open"
[[ -x "$game_open" ]] || e2e_fail "no $game_open"

e2e_stub_browser

visible_windows() { xdotool search --onlyvisible --name '.' 2>/dev/null | wc -l || true; }

# What shows that a page has done its worst: its report to the portal, or for the loop enough
# loads of itself. The address that does not load gives no sign; the close request below shows
# the window still answers.
declare -A done_when=(
  ["/test/popups.html?auto=open,named,features,other,blank,form,many"]="report popups done"
  ["/test/loop.html"]="loads 10"
  ["/test/title-storm.html"]="report title-storm done"
  ["/test/alert.html?repeat=5"]="report alert done"
  ["http://127.0.0.1:1/"]="nothing"
)
for page in "/test/popups.html?auto=open,named,features,other,blank,form,many" \
  "/test/loop.html" "/test/title-storm.html" "/test/alert.html?repeat=5" "http://127.0.0.1:1/"; do
  url=$page
  [[ "$url" == http* ]] || url="$E2E_PORTAL$page"
  e2e_log "page $url"
  curl -s -X POST "$E2E_PORTAL/__reset" >/dev/null
  "$game_open" "$url" --stay >"$E2E_TMP/game.out" 2>"$E2E_TMP/game.err" &
  pid=$!
  E2E_PIDS+=("$pid")
  win=""
  for _ in $(seq 600); do
    win=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1 || true)
    [[ -n "$win" ]] && break
    sleep 0.1
  done
  [[ -n "$win" ]] || e2e_fail "no game window for $url"
  read -r how what <<<"${done_when[$page]}"
  case $how in
    report) e2e_wait_report "$what" 60 || e2e_fail "$url did not finish" ;;
    loads) e2e_wait_requests /test/loop.html 60 "$what" || e2e_fail "$url did not loop" ;;
  esac
  kill -0 "$pid" 2>/dev/null || e2e_fail "the game window ended on $url"
  e2e_expect_eq "windows on $url" "$(visible_windows)" "1"
  [[ ! -s "$E2E_OPENED" ]] || e2e_fail "$url sent $(cat "$E2E_OPENED") to the browser"
  # Still answering: the desktop's close asks the leave question; Escape keeps playing.
  wmctrl -i -c "$win"
  box=$(e2e_wait_window "退出提示" 30) || e2e_fail "no leave question on $url"
  xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
  xdotool key Escape
  for _ in $(seq 300); do e2e_has_window "退出提示" || break; sleep 0.1; done
  e2e_has_window "退出提示" && e2e_fail "the question stayed on $url"
  kill -0 "$pid" 2>/dev/null || e2e_fail "Cancel ended the game window on $url"
  kill "$pid"
  e2e_wait_exit "$pid" 30 || e2e_fail "the game window did not end"
done
e2e_log "ok"
