#!/usr/bin/env bash
# The tour: plays the program's whole road as a player does, against the demo portal, under a
# private Xvfb with a window manager, a compositor and a tray (the end-to-end tests' harness), and
# takes one screenshot of each step once that step is drawn:
#   scripts/tour.sh PROGRAM FOLDER
# The pictures go to FOLDER as NN-step.png; each makes one line on the output and in
# FOLDER/pictures.txt ("file x y width height what it shows", the place of the step's window). A
# picture is taken only when the step's window is on screen and, in the picture, neither mostly
# black nor empty; a step that does not come within its deadline ends the tour with the step's
# name. The program runs from a copy in a temporary folder with a fresh home, the portal on a free
# port; the program's output stays in FOLDER/tour-log/.
[[ $# -eq 2 ]] || { echo "usage: scripts/tour.sh PROGRAM FOLDER" >&2 && exit 2; }
here="$(cd "$(dirname "$0")" && pwd)"
TOUR_OUT="$(mkdir -p "$2" && cd "$2" && pwd)"
export E2E_ARTIFACTS="$TOUR_OUT/tour-log"
source "$here/../tests/e2e/harness.sh" "$@"
source "$here/../tests/e2e/launcher_windows.sh"
source "$here/../tests/e2e/game_windows.sh"

tour_started=$SECONDS
rm -f "$TOUR_OUT"/[0-9][0-9]-*.png "$TOUR_OUT/pictures.txt"
TOUR_N=0
# Starts the next step; a failure from here on names it.
tour_step() {
  E2E_STEP=$(printf '%02d-%s' $((TOUR_N + 1)) "$1")
  e2e_log "step $E2E_STEP"
}
# The share (percent) of the pixels of the image file $1 that are exactly the colour $2.
colour_share() {
  convert "$1" -alpha off \( +clone -fill "$2" -colorize 100 \) -compose difference -composite \
    -colorspace gray -threshold 0 -negate -format '%[fx:int(100*mean)]' info: 2>/dev/null
}
# Takes the step's picture of the whole screen once window $1 is on screen there drawn: its part
# of the picture is at most half pure black, at most half the empty desktop showing through, and
# holds more than a few colours (an empty window is one colour). $2 says what the picture shows;
# a command $3, if given, checks the picture file too.
tour_picture() {
  local win=$1 what=$2 check=${3:-} x y w h black=100 through=100 colours=0
  local shot="$E2E_TMP/shot.png" part="$E2E_TMP/part.png"
  e2e_wait_for 60 gw_on_screen "$win" || e2e_fail "its window is not on screen"
  read -r x y w h <<<"$(e2e_geometry "$win")"
  window_drawn() {
    import -window root "$shot" 2>/dev/null || return 1
    convert "$shot" -crop "${w}x${h}+$x+$y" +repage "$part" 2>/dev/null || return 1
    black=$(e2e_black_share "$part")
    through=$(colour_share "$part" "$empty")
    colours=$(identify -format '%k' "$part")
    ((black <= 50 && through <= 50 && colours >= 16)) && { [[ -z "$check" ]] || "$check" "$shot"; }
  }
  e2e_wait_for 60 window_drawn || e2e_fail "its window ($w x $h at $x, $y) is not drawn: ${black}% black, ${through}% empty desktop, $colours colours${check:+, or $check fails}"
  TOUR_N=$((TOUR_N + 1))
  mv "$shot" "$TOUR_OUT/$E2E_STEP.png"
  printf '%s %s %s %s %s %s\n' "$E2E_STEP.png" "$x" "$y" "$w" "$h" "$what" >>"$TOUR_OUT/pictures.txt"
  printf 'tour: %s: %s\n' "$TOUR_OUT/$E2E_STEP.png" "$what"
}
control() { curl -s -X POST "$E2E_PORTAL$1" >/dev/null; }
crop_sum() { import -window root -crop "$1" -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
crop_changed() { [[ "$(crop_sum "$1")" != "$2" ]]; }
crop_still() { [[ "$(crop_sum "$1")" == "$(sleep 0.2 && crop_sum "$1")" ]]; }
W=1920

E2E_STEP=setup
e2e_start
# A compositor shows the launcher's transparent margins as a desktop does.
xcompmgr >"$E2E_TMP/xcompmgr.log" 2>&1 &
E2E_PIDS+=($!)
# The tray at the bottom, where a desktop's panel keeps it, off the game window's caption.
e2e_start_tray bottom
e2e_start_portal
lw_write_ini 0
e2e_run_app ns
road_started=$SECONDS

tour_step launcher
launcher=$(lw_launcher) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
dialog=$(lw_dialog 60) || e2e_fail "the access page did not show"
lw_expect_page_drawn "$dialog" "the access page"
lw_pointer_away
# The empty desktop's colour, beside the launcher.
empty=$(e2e_pixel 5 5)
tour_picture "$launcher" "the launcher with the portal's access page"

tour_step guest-login
lw_login_as_guest
tour_picture "$dialog" "logged in as a guest: the access page lists the servers"

tour_step game
lw_open_game $W 1080
gw_wait_caption
# The game page drawn: the middle of the window shows neither black nor the desktop beneath.
game_drawn() { local c; c=$(e2e_pixel 960 600); [[ -n "$c" && "$c" != "srgb(0,0,0)" && "$c" != "$empty" ]]; }
e2e_wait_for 60 game_drawn || e2e_fail "the game page was not drawn"
e2e_wait_requests /kefu/api/init 60 || e2e_fail "the customer-service library was not bound"
e2e_wait_for 60 gw_vip_shown || e2e_fail "no VIP button"
lw_pointer_away
# The picture catches the game's scene, not its loading veil (#05060a, with its bar in gold) nor
# the veil fading: below the caption no pixel is the veil's colour any more, and the brightest
# are near-white (the moon, the stars, the HUD's text).
scene_shown() {
  local below="$E2E_TMP/below.png"
  convert "$1" -crop 1920x1040+0+40 +repage "$below"
  (($(colour_share "$below" "srgb(5,6,10)") < 1)) &&
    (($(convert "$below" -colorspace gray -format '%[fx:int(100*maxima)]' info:) >= 95))
}
tour_picture "$game" "server 12: the game window, maximised, its caption with the VIP button and the trial banner" scene_shown

tour_step vip-button
notice=$(gw_push_notice "您的首充礼包已发放到背包，祝您游戏愉快！" "$(gw_service_uid)")
[[ -n "$notice" ]] || e2e_fail "the portal took no notice"
e2e_wait_for 60 gw_vip_blinking || e2e_fail "the notice did not make the VIP button blink"
e2e_wait_requests /kefu/chat/ 60 || e2e_fail "the chat page was not loaded"
# The picture catches the button lit: its place looks other than the empty caption left of it.
vip_lit() {
  local button caption
  button=$(convert "$1" -crop "75x22+$GW_VIP_LEFT+9" +repage -format '%[fx:mean]' info:)
  caption=$(convert "$1" -crop "75x22+$((GW_VIP_LEFT - 80))+9" +repage -format '%[fx:mean]' info:)
  [[ "$button" != "$caption" ]]
}
tour_picture "$game" "a notice from customer service: the VIP button blinks" vip_lit

tour_step chat
e2e_click_screen $((GW_VIP_LEFT + 37)) 20
lw_pointer_away
chat=$(e2e_wait_for 60 gw_chat_window) || e2e_fail "the VIP button opened no chat panel"
e2e_wait_for 30 gw_notice_shown "$notice" || e2e_fail "the chat page does not show the notice"
read -r cx cy _ _ <<<"$(e2e_geometry "$chat")"
# The player asks with the first quick question; the portal holds the answer back for a moment,
# so that the question on screen (with the agent typing) and then the answer are each seen.
talk="600x420+$cx+$((cy + 75))"
e2e_wait_for 30 crop_still "$talk" || e2e_fail "the conversation does not settle"
before=$(crop_sum "$talk")
control "/__delay?path=/kefu/api/send&ms=2000"
e2e_click_screen $((cx + 55)) $((cy + 30 + 543))
lw_pointer_away
e2e_wait_request /kefu/api/send '"method":"POST"' 30 || e2e_fail "the question was not sent"
e2e_wait_for 30 crop_changed "$talk" "$before" || e2e_fail "the question does not show"
e2e_wait_for 30 crop_still "$talk" || e2e_fail "the question does not settle"
asked=$(crop_sum "$talk")
e2e_wait_request /kefu/api/send '"status":200' 30 || e2e_fail "the question had no answer"
control "/__delay?path=/&ms=0"
e2e_wait_for 30 crop_changed "$talk" "$asked" || e2e_fail "the agent's answer does not show"
e2e_wait_for 30 crop_still "$talk" || e2e_fail "the agent's answer does not settle"
tour_picture "$chat" "the chat panel over the game: the agent's notice, the player's question and the agent's answer" vip_lit
e2e_click_screen $((cx + 811)) $((cy + 12))
e2e_wait_gone "$chat" 30 || e2e_fail "the chat panel's close button left it open"

tour_step payment
e2e_wait_not_black 238x270+$((W - 400))+40 60 || e2e_fail "the game page under the payment panel was never drawn"
e2e_click_at "$game" $((W - 353)) 20
pay=$(lw_window_of_size 238 270 60) || e2e_fail "no payment panel"
gw_wait_painted 238x270+$((W - 400))+40 60 || e2e_fail "the payment page was never painted"
lw_pointer_away
tour_picture "$pay" "the payment panel under the caption's pay button"
e2e_click_at "$pay" 219 14
e2e_wait_gone "$pay" 30 || e2e_fail "the payment page's close button left the panel open"

tour_step activation
e2e_click_at "$game" $((W - 464)) 20
activation=$(lw_window_of_size 479 287 60) || e2e_fail "no activation panel"
gw_wait_painted 479x287+$(((W - 479) / 2))+$(((1080 - 287) / 2)) 60 || e2e_fail "the activation page was never painted"
lw_pointer_away
tour_picture "$activation" "the trial banner's activation panel in the middle of the game"
e2e_click_at "$activation" 460 16
e2e_wait_gone "$activation" 30 || e2e_fail "the activation page's close button left the panel open"

tour_step boss-key
e2e_click_at "$game" $((W - 128)) 20
boss=$(e2e_wait_window 老板键 30) || e2e_fail "no boss-key dialog"
boss_has_keyboard() { [[ "$(xdotool getactivewindow 2>/dev/null)" == "$boss" ]]; }
e2e_wait_for 30 boss_has_keyboard || e2e_fail "the boss-key dialog did not take the keyboard"
lw_pointer_away
tour_picture "$boss" "the caption's 老板键 button: the boss-key dialog with the current key"
e2e_close "$boss"
e2e_wait_gone "$boss" 30 || e2e_fail "the boss-key dialog stayed"

tour_step settings
icon=$(e2e_tray_icon) || e2e_fail "no icon docked in the tray"
e2e_tray_choose "$icon" 3
settings=$(e2e_wait_window 设置 30) || e2e_fail "no settings dialog"
read -r sx sy _ _ <<<"$(e2e_geometry "$settings")"
e2e_wait_drawn $((sx + 175)) $((sy + 177)) 60 || e2e_fail "the settings dialog was not drawn"
lw_pointer_away
tour_picture "$settings" "设置 from the tray menu: the settings dialog"
e2e_focus "$settings"
xdotool key Escape
e2e_wait_gone "$settings" 30 || e2e_fail "Escape did not close the settings dialog"

tour_step tray-menu
menu=$(e2e_tray_menu "$icon")
# The pointer off the menu, so that no item is lit.
lw_pointer_away
tour_picture "$menu" "the tray icon's menu"

tour_step cache-report
xdotool key Down Down Return
e2e_wait_gone "$menu" 30 || e2e_fail "the tray menu stayed"
report=$(e2e_wait_window 清除提示 60) || e2e_fail "no report after 清除缓存"
tour_picture "$report" "清除缓存 from the tray menu: the cache is cleared and reported"
e2e_answer 清除提示 Return

tour_step leave-question
leave_picture() {
  lw_pointer_away
  tour_picture "$1" "the caption's close button: the question before leaving the game"
  tour_step launcher-again
}
gw_leave_game 20 leave_picture
tour_picture "$launcher" "back at the launcher: the access page reloaded with its server list"
road_took=$((SECONDS - road_started))

E2E_STEP=end
e2e_close "$launcher"
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end"
e2e_expect_eq "exit code" "$E2E_EXIT" "0"
printf 'tour: %s pictures in %s; the road took %s s, the whole tour %s s\n' \
  "$TOUR_N" "$TOUR_OUT" "$road_took" $((SECONDS - tour_started))
