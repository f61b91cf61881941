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
# A stub default browser that writes down what it is asked to open.
stub="$E2E_TMP/stub-browser"
printf '#!/bin/sh\necho "$@" >> "%s/opened.txt"\n' "$E2E_TMP" >"$stub"
chmod +x "$stub"
mkdir -p "$HOME/.local/share/applications" "$HOME/.config"
printf '[Desktop Entry]\nType=Application\nName=Stub\nExec=%s %%u\n' "$stub" \
  >"$HOME/.local/share/applications/stub-browser.desktop"
printf '[Default Applications]\nx-scheme-handler/http=stub-browser.desktop\nx-scheme-handler/https=stub-browser.desktop\n' \
  >"$HOME/.config/mimeapps.list"

# A crop of the screen, as a checksum of its pixels.
crop_sum() { import -window root -crop "$1" -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
# Waits until a crop of the screen holds more than black: the engine paints a page's first frame
# a moment after its view is on show.
wait_painted() {  # crop, timeout
  for _ in $(seq $(($2 * 10))); do
    (($(import -window root -crop "$1" -depth 8 gray:- 2>/dev/null | tr -d '\0' | head -c 1 | wc -c) > 0)) &&
      return 0
    sleep 0.1
  done
  return 1
}

gw_enter_game_as_guest
W=1920

# Payment: the page is held back for three seconds; the panel stays hidden meanwhile.
curl -s -X POST "$E2E_PORTAL/__delay?path=/game/s/pay/&ms=3000" >/dev/null
lw_click_page "$game" $((W - 353)) 20
gw_wait_requests /game/s/pay/ 1 10 || e2e_fail "the payment page was not requested"
for _ in $(seq 20); do
  lw_requests /game/s/pay/ | grep -q '"status":0' || break
  gw_window_now 238 270 >/dev/null && e2e_fail "the payment panel showed before its page loaded"
  sleep 0.1
done
pay=$(lw_window_of_size 238 270 20) || e2e_fail "no payment panel"
# The page's first frame comes a moment after the panel maps (later on a loaded machine): the
# player must never see the panel empty meanwhile.
e2e_expect_no_black_frame 238x270+$((W - 400))+40 2 pay-mapped
lw_requests /game/s/pay/ | grep -q '"status":200' || e2e_fail "the panel showed before the page was answered"
curl -s -X POST "$E2E_PORTAL/__delay?path=/&ms=0" >/dev/null
e2e_expect_eq "payment panel" "$(e2e_geometry "$pay")" "$((W - 400)) 40 238 270"
wait_painted 238x270+$((W - 400))+40 20 || e2e_fail "the payment page was never painted"
import -window root -crop 238x270+$((W - 400))+40 "$E2E_ARTIFACTS/$E2E_NAME-pay.png"
e2e_log "payment panel $E2E_ARTIFACTS/$E2E_NAME-pay.png"

# The page's payment link opens in the default browser; the panel keeps its page.
lw_click_page "$pay" 119 251
for _ in $(seq 100); do [[ -s "$E2E_TMP/opened.txt" ]] && break; sleep 0.1; done
e2e_expect_eq "opened in the browser" "$(cat "$E2E_TMP/opened.txt" 2>/dev/null)" "$E2E_PORTAL/?g=mrvq"
xwininfo -id "$pay" | grep -q IsViewable || e2e_fail "the payment link closed the panel"

# The page's close button: "closedBox".
lw_click_page "$pay" 219 14
gw_wait_gone "$pay" 10 || e2e_fail "closedBox did not close the payment panel"

# Activation: the trial banner opens the panel in the middle of the game window.
banner="136x22+$((W - 532))+9"
lw_click_page "$game" $((W - 464)) 20
gw_wait_requests /game/s/jihuo/ 1 10 || e2e_fail "the activation page was not requested"
activation=$(lw_window_of_size 479 287 20) || e2e_fail "no activation panel"
e2e_expect_no_black_frame 479x287+$(((W - 479) / 2))+$(((1080 - 287) / 2)) 2 activation-mapped
e2e_expect_eq "activation panel" "$(e2e_geometry "$activation")" "$(((W - 479) / 2)) $(((1080 - 287) / 2)) 479 287"
wait_painted 479x287+$(((W - 479) / 2))+$(((1080 - 287) / 2)) 20 || e2e_fail "the activation page was never painted"
import -window root -crop 479x287+$(((W - 479) / 2))+$(((1080 - 287) / 2)) "$E2E_ARTIFACTS/$E2E_NAME-activation.png"
e2e_log "activation panel $E2E_ARTIFACTS/$E2E_NAME-activation.png"
e2e_screenshot panels

# The banner animates while the account is a trial account.
sums=$(for _ in 1 2 3 4 5 6; do crop_sum "$banner"; sleep 0.25; done | sort -u | wc -l)
((sums > 1)) || e2e_fail "the trial banner does not animate"

# Activate: account, password twice, submit; the page calls API_success, counts down and closes.
clear_field() {  # client x, y
  lw_click_page "$activation" "$1" "$2"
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
  lw_wait_request /game/s/jihuo/submit '"mode":"activate"' 5 && break
  e2e_log "activation attempt $attempt sent nothing"
  import -window root -crop 479x287+$(((W - 479) / 2))+$(((1080 - 287) / 2)) "$E2E_ARTIFACTS/$E2E_NAME-attempt$attempt.png"
done
lw_wait_request /game/s/jihuo/submit '"mode":"activate"' 1 || e2e_fail "the activation was not submitted"
gw_wait_gone "$activation" 20 || e2e_fail "CloseBindPage did not close the activation panel"
sleep 2
sums=$(for _ in 1 2 3 4 5 6; do crop_sum "$banner"; sleep 0.25; done | sort -u | wc -l)
e2e_expect_eq "banner crops after the activation" "$sums" "1"
import -window root -crop 1920x40+0+0 "$E2E_ARTIFACTS/$E2E_NAME-caption-bound.png"
e2e_log "caption $E2E_ARTIFACTS/$E2E_NAME-caption-bound.png"
[[ -z "$(gw_window_now 479 287 || true)" ]] || e2e_fail "an activation panel is still on show"
xwininfo -id "$game" | grep -q IsViewable || e2e_fail "the game window went"

# Leaving the game with the payment panel open takes the panel along; the program carries on.
lw_click_page "$game" $((W - 353)) 20
pay=$(lw_window_of_size 238 270 20) || e2e_fail "no payment panel the second time"
lw_click_page "$game" $((W - 278)) 20  # choose server
gw_answer "退出提示" Return
gw_wait_gone "$game" 20 || e2e_fail "the game window stayed"
gw_wait_gone "$pay" 10 || e2e_fail "the payment panel outlived the game window"
lw_expect_mapped "$launcher" yes "after leaving the game"
kill -0 "$E2E_APP_PID" || e2e_fail "the program ended"
e2e_log "ok"
