#!/usr/bin/env bash
# The game window's answer to the player while the customer-service host is slow: the program is
# driven as a player does it (guest login, server 12, the maximised game window with its VIP
# button), under a private Xvfb with a window manager; each sample presses the VIP button and at
# once moves the pointer onto the choose-server button, and times from the press until that button shows
# its hover state on screen; then the chat panel that opens is closed by its close button. The
# sides alternate within one run (order swapped every pair): the portal holding every answer of
# its customer-service endpoints (/kefu/api/) for DELAY_MS, against the portal answering at once.
#   bench/service/service_hover_bench.sh [build folder] [pairs] [delay ms]
# Prints each sample, each side's median and their ratio. Pixels are read with ImageMagick's
# import, about every 30 ms: figures are good to a few tens of milliseconds.
if [[ -z "${E2E_IN_DBUS:-}" ]]; then
  export MRVQ_PAIRS=${2:-6} MRVQ_DELAY_MS=${3:-2000}
  program="$(readlink -f "${1:-build}")/mrxolbendifavq"
else
  program=$1
fi
source "$(dirname "$0")/../../tests/e2e/harness.sh" "$program"
source "$(dirname "$0")/../../tests/e2e/launcher_windows.sh"
source "$(dirname "$0")/../../tests/e2e/game_windows.sh"
set +e
e2e_start
e2e_start_portal
lw_write_ini 0

now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }
chat_window() { e2e_window_of_size "$E2E_APP_PID" 831 673; }
vip_x=$((1920 - 612 + 37))
target_x=$((1920 - 278))
# The choose-server button's look: the mean of its pixels.
target_look() { import -window root -crop "40x16+$((target_x - 20))+12" +repage -format '%[fx:mean]' info: 2>/dev/null; }

e2e_run_app ns
launcher=$(lw_launcher) || e2e_fail "no launcher"
lw_login_as_guest
inits=$(e2e_count_requests /kefu/api/init)
lw_open_game 1920 1080
gw_wait_caption
e2e_wait_requests /kefu/api/init 60 $((inits + 1)) || e2e_fail "the library was not bound"
sleep 3

# The button's look at rest and under the pointer, taken once the page has settled.
xdotool mousemove 900 20
sleep 1
rest=$(target_look)
xdotool mousemove "$target_x" 20
sleep 1
hover=$(target_look)
xdotool mousemove 900 20
[[ -n "$rest" && "$rest" != "$hover" ]] || e2e_fail "the choose-server button shows no hover ($rest, $hover)"
looks() { [[ "$(target_look)" == "$1" ]]; }
not_hovered() { ! looks "$hover"; }

# One sample: prints the milliseconds from the press to the hover on screen.
sample() {
  local t0 t1 chat
  curl -s -X POST "$E2E_PORTAL/__delay?path=/kefu/api/&ms=$1" >/dev/null
  # Over the caption's empty part, the button without its hover.
  xdotool mousemove 900 20
  e2e_wait_for 10 not_hovered || e2e_log "the button kept its hover"
  t0=$(now_ms)
  xdotool mousemove "$vip_x" 20 click 1 mousemove "$target_x" 20
  until looks "$hover"; do
    (($(now_ms) - t0 > 20000)) && { e2e_log "no hover within 20 s"; break; }
  done
  t1=$(now_ms)
  echo $((t1 - t0))
  # The chat the press opened, once in its place: closed by its close button.
  chat=$(e2e_wait_for 30 chat_window) || { e2e_log "no chat panel"; return; }
  placed() { [[ "$(e2e_geometry "$chat")" == "544 203 831 673" ]]; }
  e2e_wait_for 30 placed || e2e_log "the chat panel is at $(e2e_geometry "$chat")"
  sleep 0.5
  e2e_click_screen $((544 + 811)) $((203 + 12))
  e2e_wait_gone "$chat" 30 || e2e_log "the chat stayed"
}

: >"$E2E_TMP/slow" && : >"$E2E_TMP/fast"
for pair in $(seq "$MRVQ_PAIRS"); do
  if ((pair % 2)); then
    sample "$MRVQ_DELAY_MS" >>"$E2E_TMP/slow"
    sample 0 >>"$E2E_TMP/fast"
  else
    sample 0 >>"$E2E_TMP/fast"
    sample "$MRVQ_DELAY_MS" >>"$E2E_TMP/slow"
  fi
done
curl -s -X POST "$E2E_PORTAL/__delay?path=/kefu/api/&ms=0" >/dev/null
median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
slow=$(median <"$E2E_TMP/slow")
fast=$(median <"$E2E_TMP/fast")
echo "hover answer after a VIP press, service held ${MRVQ_DELAY_MS} ms, ms: $(tr '\n' ' ' <"$E2E_TMP/slow")"
echo "hover answer after a VIP press, service at once, ms: $(tr '\n' ' ' <"$E2E_TMP/fast")"
awk -v s="$slow" -v f="$fast" 'BEGIN {printf "median: held %d ms, at once %d ms, ratio %.2f\n", s, f, (f > 0 ? s / f : 0)}'
e2e_close "$launcher"
e2e_wait_exit "$E2E_APP_PID" 20
