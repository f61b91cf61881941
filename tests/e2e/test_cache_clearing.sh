#!/usr/bin/env bash
# Cache clearing on the real backend, from the tray menu and from the game window's caption: the
# engine's disk cache folder is emptied (but for a kept desktop.ini; a link inside it goes, its
# target outside stays), each clearing ends with the "清除提示" box, which blocks nothing (two
# quick selections show two boxes), the login survives (the access page still knows the player
# after it reloads), and a page window opened after a clearing, or while one runs before, during
# or right after its page's load, still has its script object (the payment panel's close button
# works once the panel is on screen).
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/launcher_windows.sh"
source "$(dirname "$0")/game_windows.sh"
e2e_start
e2e_start_tray
e2e_start_portal
cache="$HOME/.cache/mrxolbendifavq"

reports() { xdotool search --onlyvisible --name '^清除提示$' 2>/dev/null | wc -l || true; }
has_reports() { (($(reports) >= $1)); }
wait_reports() { e2e_wait_for "$2" has_reports "$1"; }  # n, timeout
# Answers every report box with its OK button.
close_reports() { while (($(reports) > 0)); do e2e_answer "清除提示" Return; done; }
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
# Waits for the payment panel to come on screen with its page drawn; $1 says when.
pay_drawn() {
  local x y
  e2e_wait_for 60 gw_on_screen "$pay" || e2e_fail "$1: the payment panel never came on screen"
  read -r x y _ _ <<<"$(e2e_geometry "$pay")"
  e2e_wait_drawn $((x + 119)) $((y + 135)) 60 || e2e_fail "$1: the payment page was not drawn"
}
# Opens the payment panel from the caption, with a clearing from the tray started $1 ("before",
# "during" or "after") the panel's page loads, and closes it with the page's close button.
pay_with_clearing() {
  local before
  before=$(e2e_count_requests /game/s/pay/)
  # The page is held back a little, so that a clearing can start during its load.
  curl -s -X POST "$E2E_PORTAL/__delay?path=/game/s/pay/&ms=1500" >/dev/null
  [[ $1 == before ]] && e2e_tray_choose "$icon" 2
  e2e_click_at "$game" $((1920 - 353)) 20
  e2e_wait_requests /game/s/pay/ 60 $((before + 1)) || e2e_fail "$1: the payment page was not requested"
  [[ $1 == during ]] && e2e_tray_choose "$icon" 2
  pay=$(lw_window_of_size 238 270 60) || e2e_fail "$1: no payment panel"
  [[ $1 == after ]] && e2e_tray_choose "$icon" 2
  curl -s -X POST "$E2E_PORTAL/__delay?path=/&ms=0" >/dev/null
  pay_drawn "clearing $1 the load"
  e2e_click_at "$pay" 219 14
  e2e_wait_gone "$pay" 30 || e2e_fail "the payment panel's script object is gone after a clearing $1 its load"
  wait_reports 1 60 || e2e_fail "$1: no report box"
  close_reports
}
mkdir -p "$E2E_TMP/outside"
echo keep >"$E2E_TMP/outside/precious"

gw_enter_game_as_guest
icon=$(e2e_tray_icon) || e2e_fail "no icon docked in the tray"
[[ -d "$cache" ]] || e2e_fail "the engine made no cache folder at $cache"
[[ -e "$cache/webext" ]] && e2e_fail "the bridge extension lies in the cache folder"

# From the tray, twice in quick succession: two workers, two boxes, nothing blocked.
plant
note_records
e2e_log "engine cache records before: $(wc -l <"$E2E_TMP/records")"
for _ in 1 2; do e2e_tray_choose "$icon" 2; done
wait_reports 2 60 || e2e_fail "not two report boxes after two selections: $(reports)"
e2e_screenshot tray-reports
check_cleared "tray"
# The boxes block nothing: the game window still takes a click (its pay button asks the portal).
before=$(e2e_count_requests /game/s/pay/)
e2e_click_at "$game" $((1920 - 353)) 20
e2e_wait_requests /game/s/pay/ 60 $((before + 1)) || e2e_fail "the game window is blocked by the report"
pay=$(lw_window_of_size 238 270 60) || e2e_fail "no payment panel after the tray's clearing"
close_reports

# A panel opened after the clearing still reaches the program: its close button works (the panel
# shows once its page has loaded; its close button is drawn then).
pay_drawn "after the tray's clearing"
e2e_click_at "$pay" 219 14
e2e_wait_gone "$pay" 30 || e2e_fail "the payment panel's script object is gone after a clearing"

# From the caption's clear-cache button.
plant
note_records
# The busy indicator turns on the button while the clearing runs and is gone once it is done:
# some crop of the button taken until the report differs from the button at rest after it.
busy_crop="75x22+$((1920 - 241))+9"
crop_sum() { import -window root -crop "$busy_crop" -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
e2e_click_at "$game" $((1920 - 203)) 20
busy_sums=()
until has_reports 1 || ((${#busy_sums[@]} >= 200)); do
  import -window root -crop "$busy_crop" "$E2E_TMP/busy-${#busy_sums[@]}.png"
  busy_sums+=("$(convert "$E2E_TMP/busy-${#busy_sums[@]}.png" -depth 8 rgb:- | md5sum | cut -d' ' -f1)")
done
wait_reports 1 60 || e2e_fail "no report box after the caption's clearing"
button_still() { (($(for _ in 1 2 3 4; do crop_sum; sleep 0.2; done | sort -u | wc -l) == 1)); }
e2e_wait_for 30 button_still || e2e_fail "the busy indicator still turns after the report"
rest=$(crop_sum)
busy=""
for i in "${!busy_sums[@]}"; do [[ "${busy_sums[i]}" != "$rest" ]] && busy=$i && break; done
[[ -n "$busy" ]] || e2e_fail "the busy indicator never showed in ${#busy_sums[@]} crops of the button while clearing"
cp "$E2E_TMP/busy-$busy.png" "$E2E_ARTIFACTS/$E2E_NAME-busy.png"
e2e_log "busy indicator in crop $busy of ${#busy_sums[@]}: $E2E_ARTIFACTS/$E2E_NAME-busy.png"
check_cleared "caption"
e2e_screenshot caption-report
close_reports

# The same panel once more after the second clearing.
e2e_click_at "$game" $((1920 - 353)) 20
pay=$(lw_window_of_size 238 270 60) || e2e_fail "no payment panel after the caption's clearing"
pay_drawn "after the caption's clearing"
e2e_click_at "$pay" 219 14
e2e_wait_gone "$pay" 30 || e2e_fail "the payment panel's script object is gone after the second clearing"

# A clearing that starts before the panel's page loads, while it loads, or right after.
for when in before during after; do pay_with_clearing "$when"; done

# The login survived: back at the launcher, the reloaded access page comes with the session.
gw_leave_game 278  # choose server (the tray covers the close button)
last=$(e2e_requests /game/s/wdAccess/ | grep '"method":"GET"' | grep -v '/login' | tail -1)
[[ "$last" == *'"player":"'* ]] || e2e_fail "the access page no longer knows the player: $last"
e2e_log "ok"
