#!/usr/bin/env bash
# Cache clearing on the real backend, from the tray menu and from the game window's caption: the
# engine's disk cache folder is emptied (but for a kept desktop.ini; a link inside it goes, its
# target outside stays), each clearing ends with the "清除提示" box, which blocks nothing (two
# quick selections show two boxes), the login survives (the access page still knows the player
# after it reloads), and a page window opened after a clearing still has its script object (the
# payment panel's close button works).
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/launcher_windows.sh"
source "$(dirname "$0")/game_windows.sh"
e2e_start
e2e_start_tray
e2e_start_portal
cache="$HOME/.cache/mrxolbendifavq"

reports() { xdotool search --onlyvisible --name '^清除提示$' 2>/dev/null | wc -l || true; }
wait_reports() {  # n, timeout
  for _ in $(seq $(($2 * 10))); do (($(reports) >= $1)) && return 0; sleep 0.1; done
  return 1
}
# Answers every report box with its OK button.
close_reports() { while (($(reports) > 0)); do gw_answer "清除提示" Return; done; }
# Puts files of every kind into the cache folder: deep ones, a read-only folder, a link out.
plant() {
  mkdir -p "$cache/planted/deep/deeper" "$cache/kept" "$cache/locked"
  echo x >"$cache/planted/deep/deeper/record"
  echo x >"$cache/planted/file"
  echo ini >"$cache/kept/Desktop.ini"
  echo x >"$cache/locked/file"
  chmod 0555 "$cache/locked"
  ln -sfn "$E2E_TMP/outside" "$cache/link-out"
}
# What is left of the planted files, and that nothing outside was touched.
check_cleared() {
  local left
  left=$(cd "$cache" && { find planted kept locked link-out 2>/dev/null || true; } | sort | tr '\n' ' ')
  e2e_expect_eq "$1: planted files left" "$left" "kept kept/Desktop.ini "
  [[ -f "$E2E_TMP/outside/precious" ]] || e2e_fail "$1: the link's target went"
  # The engine's own disk cache records from before are gone (pages may store new ones at once).
  local record
  while read -r record; do
    [[ -z "$record" || ! -e "$record" ]] || e2e_fail "$1: the engine's record $record is left"
  done <"$E2E_TMP/records"
}
# The engine's disk cache records now.
note_records() { { find "$cache" -path '*/Records/*' -type f 2>/dev/null || true; } >"$E2E_TMP/records"; }
mkdir -p "$E2E_TMP/outside"
echo keep >"$E2E_TMP/outside/precious"

gw_enter_game_as_guest
icon=$(e2e_tray_icon) || e2e_fail "no icon docked in the tray"
sleep 1
[[ -d "$cache" ]] || e2e_fail "the engine made no cache folder at $cache"
[[ -e "$cache/webext" ]] && e2e_fail "the bridge extension lies in the cache folder"

# From the tray, twice in quick succession: two workers, two boxes, nothing blocked.
plant
note_records
e2e_log "engine cache records before: $(wc -l <"$E2E_TMP/records")"
for _ in 1 2; do
  xdotool mousemove --window "$icon" 10 10 click 3
  menu=""
  for _ in $(seq 100); do
    for id in $(xdotool search --onlyvisible --pid "$E2E_APP_PID" 2>/dev/null); do
      xprop -id "$id" _NET_WM_WINDOW_TYPE | grep -q POPUP_MENU && menu=$id
    done
    [[ -n "$menu" ]] && break
    sleep 0.1
  done
  [[ -n "$menu" ]] || e2e_fail "no tray menu"
  xdotool key Down Down Return
  gw_wait_gone "$menu" 10 || e2e_fail "the tray menu stayed"
done
wait_reports 2 30 || e2e_fail "not two report boxes after two selections: $(reports)"
e2e_screenshot tray-reports
check_cleared "tray"
# The boxes block nothing: the game window still takes a click (its pay button asks the portal).
before=$(gw_count_requests /game/s/pay/)
lw_click_page "$game" $((1920 - 353)) 20
gw_wait_requests /game/s/pay/ $((before + 1)) 20 || e2e_fail "the game window is blocked by the report"
pay=$(lw_window_of_size 238 270 20) || e2e_fail "no payment panel after the tray's clearing"
close_reports

# A panel opened after the clearing still reaches the program: its close button works.
sleep 1
lw_click_page "$pay" 219 14
gw_wait_gone "$pay" 10 || e2e_fail "the payment panel's script object is gone after a clearing"

# From the caption's clear-cache button.
plant
note_records
lw_click_page "$game" $((1920 - 203)) 20
sleep 0.3
import -window root -crop 75x22+$((1920 - 241))+9 "$E2E_ARTIFACTS/$E2E_NAME-busy.png"
wait_reports 1 30 || e2e_fail "no report box after the caption's clearing"
check_cleared "caption"
e2e_screenshot caption-report
close_reports

# The same panel once more after the second clearing.
lw_click_page "$game" $((1920 - 353)) 20
pay=$(lw_window_of_size 238 270 20) || e2e_fail "no payment panel after the caption's clearing"
sleep 1
lw_click_page "$pay" 219 14
gw_wait_gone "$pay" 10 || e2e_fail "the payment panel's script object is gone after the second clearing"

# The login survived: back at the launcher, the reloaded access page comes with the session.
access=$(gw_count_requests /game/s/wdAccess/)
lw_click_page "$game" $((1920 - 278)) 20  # choose server (the tray covers the close button)
gw_answer "退出提示" Return
gw_wait_requests /game/s/wdAccess/ $((access + 1)) 20 || e2e_fail "the access page was not reloaded"
last=$(lw_requests /game/s/wdAccess/ | grep '"method":"GET"' | grep -v '/login' | tail -1)
[[ "$last" == *'"player":"'* ]] || e2e_fail "the access page no longer knows the player: $last"
e2e_log "ok"
