#!/usr/bin/env bash
# The memory a game leaves behind, on the program as a player runs it: under a private Xvfb with
# a window manager and the demo portal, the program copy in its own folder (it deploys the
# customer-service library beside itself) enters as a guest and plays ROUNDS rounds: server 12,
# the game window, its caption drawn, the customer-service library bound and the game page drawn
# on screen, then close and OK, back at the access page reloaded with its server list open, and
# settled. After each round the process tree's memory is taken in kB: its proportional set size
# (PSS) and its private part (Pss_Anon + Pss_Shmem: what the other programs on the machine do
# not change), with each process's share and the user-interface process's System V shared
# memory. The baseline is the same tree before the first game, in the same run. RUNS runs start
# the program afresh each.
#   bench/engine/game_rounds_bench.sh [build folder] [rounds] [runs]
# Prints each round's private part and its ratio to before, then per run and over all runs the
# median ratio after a round, its spread (lowest, quartiles, highest) and the growth
# (least-squares slope, MB a round) over rounds 1 to ROUNDS and 5 to ROUNDS.
# The harness runs the script again inside a D-Bus session of its own, with the program as its
# only argument; the numbers go along in the environment.
if [[ -z "${E2E_IN_DBUS:-}" ]]; then
  export MRVQ_ROUNDS=${2:-15} MRVQ_RUNS=${3:-1}
  program="$(readlink -f "${1:-build}")/mrxolbendifavq"
else
  program=$1
fi
rounds=$MRVQ_ROUNDS
source "$(dirname "$0")/../../tests/e2e/harness.sh" "$program"
source "$(dirname "$0")/../../tests/e2e/launcher_windows.sh"
source "$(dirname "$0")/../../tests/e2e/game_windows.sh"
set +e
e2e_start
e2e_start_portal
lw_write_ini 0

# The program and its descendants, one pid a line.
tree_pids() {
  local frontier=("$E2E_APP_PID") next p c
  echo "$E2E_APP_PID"
  while ((${#frontier[@]})); do
    next=()
    for p in "${frontier[@]}"; do
      for c in $(cat /proc/"$p"/task/*/children 2>/dev/null); do echo "$c"; next+=("$c"); done
    done
    frontier=("${next[@]}")
  done
}
# "PSS-kB private-kB" of a process.
mem_kb() {
  awk '/^Pss:/ {p = $2} /^Pss_Anon:|^Pss_Shmem:/ {a += $2} END {print p + 0, a + 0}' \
    /proc/"$1"/smaps_rollup 2>/dev/null || echo "0 0"
}
# Resident kB of the System V shared-memory segments process $1 has attached.
sysv_kb() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / {s = ($6 ~ /^\/SYSV/)} s && /^Rss:/ {k += $2} END {print k + 0}' \
    /proc/"$1"/smaps 2>/dev/null
}
# "tree-PSS-kB tree-private-kB ui-sysv-kB name:pid:PSS-kB/private-kB ..." for the whole tree.
snapshot() {
  local total=0 anon=0 parts="" p kb an name
  for p in $(tree_pids); do
    read -r kb an <<<"$(mem_kb "$p")"
    total=$((total + ${kb:-0}))
    anon=$((anon + ${an:-0}))
    name=$(cat /proc/"$p"/comm 2>/dev/null)
    parts+=" ${name#WebKit}:$p:${kb:-0}/${an:-0}"
  done
  echo "$total $anon $(sysv_kb "$E2E_APP_PID")$parts"
}
# Settled: the tree's private part moves by less than 256 kB over 2 s (at most 20 s).
settle() {
  local a b
  a=$(snapshot | cut -d' ' -f2)
  for _ in $(seq 10); do
    sleep 2
    b=$(snapshot | cut -d' ' -f2)
    ((b - a < 256 && a - b < 256)) && return 0
    a=$b
  done
}
# The game window: the program's visible window other than the launcher and its access page.
game_window() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$E2E_APP_PID" 2>/dev/null); do
    [[ "$id" == "$launcher" || "$id" == "$dialog" ]] && continue
    [[ "$(xdotool getwindowname "$id" 2>/dev/null)" == FerrinAurvane* ]] && { echo "$id"; return 0; }
  done
  return 1
}
# Plays one round until the game page is drawn on screen, then leaves it.
play_round() {
  local plays inits x y w h
  plays=$(e2e_count_requests /game/play/)
  inits=$(e2e_count_requests /kefu/api/init)
  e2e_click_at "$dialog" "${LW_SERVER_12[@]}"
  game=$(e2e_wait_for 60 game_window) || e2e_fail "round $1: no game window"
  e2e_wait_requests /game/play/ 60 $((plays + 1)) || e2e_fail "round $1: the game page was not requested"
  gw_wait_caption
  e2e_wait_requests /kefu/api/init 60 $((inits + 1)) || e2e_fail "round $1: the library was not bound"
  read -r x y w h <<<"$(e2e_geometry "$game")"
  e2e_wait_drawn $((x + w / 2)) $((y + h / 2)) 60 || e2e_fail "round $1: the game page was not drawn"
  gw_leave_game 20
}

# Per run: a file of "round tree-PSS-kB private-kB ui-sysv-kB" lines and the baseline.
all="$E2E_TMP/all"
: >"$all"
for run in $(seq "$MRVQ_RUNS"); do
  e2e_run_app ns
  launcher=$(lw_launcher) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
  lw_login_as_guest
  settle
  before=$(snapshot)
  read -r b_pss b_priv b_sysv _ <<<"$before"
  echo "run $run: before the first game: $before"
  for round in $(seq "$rounds"); do
    play_round "$round"
    settle
    now=$(snapshot)
    read -r pss priv sysv _ <<<"$now"
    echo "run $run: after round $round: $now"
    awk -v run="$run" -v r="$round" -v p="$priv" -v b="$b_priv" -v s="$sysv" -v bs="$b_sysv" 'BEGIN {
      printf "run %d round %d: private %.1f MB, %.3f times before (%.1f MB); ui SysV shm %.1f MB (before %.1f MB)\n",
        run, r, p / 1024, p / b, b / 1024, s / 1024, bs / 1024 }'
    echo "$run $round $pss $priv $sysv $b_pss $b_priv" >>"$all"
  done
  e2e_close "$launcher"
  e2e_wait_exit "$E2E_APP_PID" 30 || kill "$E2E_APP_PID"
done

# The ratio after a round to before: median, quartiles, extremes; the private part's growth.
summary() {  # awk filter on the run column ("" for all runs), label
  awk -v want="$1" -v label="$2" -v last="$rounds" '
    function slope(from,   i, n, mx, my, sxy, sxx, k) {
      n = 0; mx = 0; my = 0
      for (k in R) if (R[k] >= from) { n++; mx += R[k]; my += P[k] }
      if (n < 2) return 0
      mx /= n; my /= n; sxy = 0; sxx = 0
      for (k in R) if (R[k] >= from) { sxy += (R[k] - mx) * (P[k] - my); sxx += (R[k] - mx) ^ 2 }
      return sxx > 0 ? sxy / sxx / 1024 : 0
    }
    function q(p,   i) { i = 1 + p * (n - 1); return s[int(i)] + (i - int(i)) * (s[int(i) + 1] - s[int(i)]) }
    want == "" || $1 == want {
      n++; ratio[n] = $4 / $7; R[n] = $2; P[n] = $4 - $7
    }
    END {
      if (n == 0) exit
      for (i = 1; i <= n; i++) s[i] = ratio[i]
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (s[j] < s[i]) { t = s[i]; s[i] = s[j]; s[j] = t }
      s[n + 1] = s[n]
      printf "%s: private after a round / before, %d rounds: median %.3f, quartiles %.3f to %.3f, range %.3f to %.3f; growth %.3f MB a round over rounds 1-%d, %.3f over rounds 5-%d\n",
        label, n, q(0.5), q(0.25), q(0.75), s[1], s[n], slope(1), last, slope(5), last
    }' "$all"
}
for run in $(seq "$MRVQ_RUNS"); do summary "$run" "run $run"; done
((MRVQ_RUNS > 1)) && summary "" "all $MRVQ_RUNS runs"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
