#!/usr/bin/env bash
# The game window's answer to the player while the customer-service host is slow: the program is
# driven as a player does it (guest login, server 12, the maximised game window with its VIP
# button), under a private Xvfb with a window manager; each sample presses the VIP button and at
# once moves the pointer onto the pay button, and times from the press until the pay button shows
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
pay_x=$((1920 - 391 + 25))

e2e_run_app ns
launcher=$(lw_launcher) || e2e_fail "no launcher"
lw_login_as_guest
inits=$(e2e_count_requests /kefu/api/init)
lw_open_game 1920 1080
gw_wait_caption
e2e_wait_requests /kefu/api/init 60 $((inits + 1)) || e2e_fail "the library was not bound"
sleep 3

# One sample: prints the milliseconds from the press to the pay button's hover on screen.
sample() {
  local normal t0 t1 chat
  curl -s -X POST "$E2E_PORTAL/__delay?path=/kefu/api/&ms=$1" >/dev/null
  xdotool mousemove 700 600
  sleep 1
  normal=$(e2e_pixel "$pay_x" 18)
  t0=$(now_ms)
  xdotool mousemove "$vip_x" 20 click 1 mousemove "$pay_x" 18
  while [[ "$(e2e_pixel "$pay_x" 18)" == "$normal" ]]; do
    (($(now_ms) - t0 > 20000)) && { echo "no hover within 20 s" >&2; break; }
  done
  t1=$(now_ms)
  echo $((t1 - t0))
  # The chat the press opened: closed by its close button before the next sample.
  chat=$(e2e_wait_for 30 chat_window) || { echo "no chat panel" >&2; return; }
  read -r x y _ _ <<<"$(e2e_geometry "$chat")"
  e2e_click_screen $((x + 811)) $((y + 12))
  e2e_wait_gone "$chat" 30 || echo "the chat stayed" >&2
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
