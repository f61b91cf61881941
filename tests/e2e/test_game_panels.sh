#!/usr/bin/env bash
# The game window's payment and activation panels on the real backend. A trial player enters a
# server; the pay button opens the payment panel near the top right, but only once its page has
# loaded (the portal holds the page back for a while); a payment link of the page opens in the
# default browser (a stub); the page's close ("closedBox") closes the panel. The trial banner
# opens the activation panel in the middle of the game window; activating the account there
# ("API_success") stops the banner, and the page's countdown ("CloseBindPage") closes the panel.
# Leaving the game with a panel open takes the panel along.
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/launcher_windows.sh"
source "$(dirname "$0")/game_windows.sh"
e2e_start
e2e_start_portal
e2e_stub_browser

# A crop of the screen, as a checksum of its pixels.
crop_sum() { import -window root -crop "$1" -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
gw_enter_game_as_guest
W=1920

# Payment: the page is held back for three seconds; the panel stays hidden meanwhile.
curl -s -X POST "$E2E_PORTAL/__delay?path=/game/s/pay/&ms=3000" >/dev/null
e2e_wait_not_black 238x270+$((W - 400))+40 60 || e2e_fail "the game page under the payment panel was never drawn"
e2e_click_at "$game" $((W - 353)) 20
e2e_wait_requests /game/s/pay/ 60 || e2e_fail "the payment page was not requested"
# While the portal holds the page back, no panel may show.
pay_held() { e2e_requests /game/s/pay/ | grep -q '"status":0'; }
held_until=$((SECONDS + 60))
while pay_held && ((SECONDS < held_until)); do
  e2e_window_of_size "$E2E_APP_PID" 238 270 >/dev/null && e2e_fail "the payment panel showed before its page loaded"
  sleep 0.1
done
pay=$(lw_window_of_size 238 270 60) || e2e_fail "no payment panel"
# The page's first frame comes a moment after the panel maps (later on a loaded machine): the
# player must never see the panel empty meanwhile.
e2e_expect_no_black_frame 238x270+$((W - 400))+40 2 pay-mapped
e2e_requests /game/s/pay/ | grep -q '"status":200' || e2e_fail "the panel showed before the page was answered"
curl -s -X POST "$E2E_PORTAL/__delay?path=/&ms=0" >/dev/null
e2e_expect_eq "payment panel" "$(e2e_geometry "$pay")" "$((W - 400)) 40 238 270"
gw_wait_painted 238x270+$((W - 400))+40 60 || e2e_fail "the payment page was never painted"
import -window root -crop 238x270+$((W - 400))+40 "$E2E_ARTIFACTS/$E2E_NAME-pay.png"
e2e_log "payment panel $E2E_ARTIFACTS/$E2E_NAME-pay.png"

# The page's payment link opens in the default browser; the panel keeps its page.
e2e_click_at "$pay" 119 251
e2e_wait_opened "http" 60 || e2e_fail "the payment link opened nothing"
e2e_expect_eq "opened in the browser" "$(cat "$E2E_OPENED")" "$E2E_PORTAL/?g=mrvq"
e2e_mapped "$pay" || e2e_fail "the payment link closed the panel"

# The page's close button: "closedBox".
e2e_click_at "$pay" 219 14
e2e_wait_gone "$pay" 30 || e2e_fail "closedBox did not close the payment panel"

# Each opening comes on screen drawn: a black frame shows on some openings only, so the panel is
# opened and closed a few more times, each watched from its mapping on.
for round in 1 2 3; do
  # The game page under it is drawn again first, so a black crop can only be the panel's own.
  e2e_wait_not_black 238x270+$((W - 400))+40 60 || e2e_fail "the game page under the payment panel was not drawn again in round $round"
  e2e_click_at "$game" $((W - 353)) 20
  pay=$(lw_window_of_size 238 270 60) || e2e_fail "no payment panel in round $round"
  e2e_expect_no_black_frame 238x270+$((W - 400))+40 1 pay-again$round
  gw_wait_painted 238x270+$((W - 400))+40 60 || e2e_fail "the payment page was never painted in round $round"
  e2e_click_at "$pay" 219 14
  e2e_wait_gone "$pay" 30 || e2e_fail "closedBox did not close the payment panel in round $round"
done

# Activation: the trial banner opens the panel in the middle of the game window.
banner="136x22+$((W - 532))+9"
e2e_click_at "$game" $((W - 464)) 20
e2e_wait_requests /game/s/jihuo/ 60 || e2e_fail "the activation page was not requested"
activation=$(lw_window_of_size 479 287 60) || e2e_fail "no activation panel"
e2e_expect_no_black_frame 479x287+$(((W - 479) / 2))+$(((1080 - 287) / 2)) 2 activation-mapped
e2e_expect_eq "activation panel" "$(e2e_geometry "$activation")" "$(((W - 479) / 2)) $(((1080 - 287) / 2)) 479 287"
gw_wait_painted 479x287+$(((W - 479) / 2))+$(((1080 - 287) / 2)) 60 || e2e_fail "the activation page was never painted"
import -window root -crop 479x287+$(((W - 479) / 2))+$(((1080 - 287) / 2)) "$E2E_ARTIFACTS/$E2E_NAME-activation.png"
e2e_log "activation panel $E2E_ARTIFACTS/$E2E_NAME-activation.png"
e2e_screenshot panels

# The banner animates while the account is a trial account: two crops differ within 30 s.
first_sum=$(crop_sum "$banner")
banner_moved() { [[ "$(crop_sum "$banner")" != "$first_sum" ]]; }
e2e_wait_for 30 banner_moved || e2e_fail "the trial banner does not animate"

# Activate: account, password twice, submit; the page calls API_success, counts down and closes.
# The short pauses pace the keys as a player's hands do; what each attempt sent is waited for.
clear_field() {  # client x, y
  e2e_click_at "$activation" "$1" "$2"
  sleep 0.3
  xdotool key ctrl+a
  sleep 0.2
  xdotool key BackSpace
}
# A loaded machine may drop a typed key; the page then refuses the two passwords as different and
# sends nothing, and the player types them again.
for attempt in 1 2 3; do
  clear_field 330 155
  clear_field 330 192
  clear_field 330 118
  sleep 0.3
  xdotool type --delay 80 $'player42\tsecret42\tsecret42'
  sleep 0.3
  xdotool key Return
  e2e_wait_request /game/s/jihuo/submit '"mode":"activate"' 20 && break
  e2e_log "activation attempt $attempt sent nothing"
  import -window root -crop 479x287+$(((W - 479) / 2))+$(((1080 - 287) / 2)) "$E2E_ARTIFACTS/$E2E_NAME-attempt$attempt.png"
done
e2e_has_request /game/s/jihuo/submit '"mode":"activate"' || e2e_fail "the activation was not submitted"
e2e_wait_gone "$activation" 60 || e2e_fail "CloseBindPage did not close the activation panel"
# The banner stops: within 30 s it holds still over six crops a quarter of a second apart.
banner_still() {
  (($(for _ in 1 2 3 4 5 6; do crop_sum "$banner"; sleep 0.25; done | sort -u | wc -l) == 1))
}
e2e_wait_for 30 banner_still || e2e_fail "the trial banner still animates after the activation"
import -window root -crop 1920x40+0+0 "$E2E_ARTIFACTS/$E2E_NAME-caption-bound.png"
e2e_log "caption $E2E_ARTIFACTS/$E2E_NAME-caption-bound.png"
e2e_window_of_size "$E2E_APP_PID" 479 287 >/dev/null && e2e_fail "an activation panel is still on show"
e2e_mapped "$game" || e2e_fail "the game window went"

# Leaving the game with the payment panel open takes the panel along; the program carries on.
e2e_click_at "$game" $((W - 353)) 20
pay=$(lw_window_of_size 238 270 60) || e2e_fail "no payment panel the second time"
e2e_click_at "$game" $((W - 278)) 20  # choose server
e2e_answer "退出提示" Return
e2e_wait_gone "$game" 30 || e2e_fail "the game window stayed"
e2e_wait_gone "$pay" 30 || e2e_fail "the payment panel outlived the game window"
lw_expect_mapped "$launcher" yes "after leaving the game"
kill -0 "$E2E_APP_PID" || e2e_fail "the program ended"
e2e_log "ok"
