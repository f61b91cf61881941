#!/usr/bin/env bash
# What a game leaves running at the launcher: the program is driven as a player does it (guest
# login, server 12, the game window, whose "ShowIM" binds the customer-service library and
# registers its callback, then close and OK), under a private Xvfb with a window manager. The
# launcher sits idle at its access page for SECONDS before the first game and again for SECONDS
# after the game, in the same program; each window gives the program's CPU time and its
# context switches (every thread's, voluntary and forced: its wake-ups), and those of the
# library's own thread ("lumichat"). PAIRS runs that many programs one after the other.
#   bench/service/launcher_idle_bench.sh [build folder] [seconds] [pairs]
if [[ -z "${E2E_IN_DBUS:-}" ]]; then
  export MRVQ_SECONDS=${2:-60} MRVQ_PAIRS=${3:-1}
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
hz=$(getconf CLK_TCK)

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# "tid switches" of each thread of $1 (named $2 only, when given).
thread_switches() {
  local t
  for t in /proc/"$1"/task/*; do
    [[ -n "${2:-}" && "$(cat "$t/comm" 2>/dev/null)" != "$2" ]] && continue
    awk -v tid="${t##*/}" '/ctxt_switches/ {s += $2} END {print tid, s + 0}' "$t/status" 2>/dev/null
  done
}
# The switches between two lists of thread_switches: a thread that came meanwhile counts whole (one
# that ended meanwhile is not seen).
switch_delta() {
  awk 'NR == FNR {a[$1] = $2; next} {d += $2 - ($1 in a ? a[$1] : 0)} END {print d + 0}' "$1" "$2"
}
# "CPU-seconds switches library-switches library-threads" over the next SECONDS.
window() {
  local c0 c1 threads
  sleep 3
  c0=$(ticks "$E2E_APP_PID")
  thread_switches "$E2E_APP_PID" >"$E2E_TMP/s0"
  thread_switches "$E2E_APP_PID" lumichat >"$E2E_TMP/l0"
  sleep "$MRVQ_SECONDS"
  c1=$(ticks "$E2E_APP_PID")
  thread_switches "$E2E_APP_PID" >"$E2E_TMP/s1"
  thread_switches "$E2E_APP_PID" lumichat >"$E2E_TMP/l1"
  threads=$(wc -l <"$E2E_TMP/l1")
  awk -v t=$((c1 - c0)) -v hz="$hz" -v s="$(switch_delta "$E2E_TMP/s0" "$E2E_TMP/s1")" \
    -v l="$(switch_delta "$E2E_TMP/l0" "$E2E_TMP/l1")" -v n="$threads" \
    'BEGIN {printf "%.2f %d %d %d\n", t / hz, s, l, n}'
}

: >"$E2E_TMP/before" && : >"$E2E_TMP/after"
for pair in $(seq "$MRVQ_PAIRS"); do
  e2e_run_app ns
  launcher=$(lw_launcher) || e2e_fail "no launcher"
  lw_login_as_guest
  window >>"$E2E_TMP/before"
  inits=$(e2e_count_requests /kefu/api/init)
  lw_open_game 1920 1080
  gw_wait_caption
  e2e_wait_requests /kefu/api/init 60 $((inits + 1)) || e2e_fail "the library was not bound"
  sleep 2
  gw_leave_game 20
  window >>"$E2E_TMP/after"
  e2e_close "$launcher"
  e2e_wait_exit "$E2E_APP_PID" 30 || e2e_fail "the program did not end"
done
report() {  # file what
  while read -r cpu sw lib n; do
    echo "$2: CPU ${cpu} s, context switches ${sw}, of the library's thread ${lib} (library threads: ${n}) per ${MRVQ_SECONDS} s"
  done <"$1"
}
report "$E2E_TMP/before" "launcher before any game"
report "$E2E_TMP/after" "launcher after a game, library loaded"
