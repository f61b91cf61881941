#!/usr/bin/env bash
# The game window's idle cost on the program as a player runs it: under a private Xvfb with a
# window manager, a D-Bus session and the demo portal, the program copy in its own folder with a
# fresh home enters as a guest and opens server 12; once the game window's caption is drawn, the
# customer-service library bound and the game page drawn on screen, nobody plays (the page's
# scene goes on at its own pace, the trial banner animates in 150 ms steps). Against it, a bare
# WebKitGTK window on the same page at the size of the game window's page (1916 x 1038), with
# the same fonts, under the same desktop. Each side settles 3 s and is measured for SECONDS: the
# CPU time (user + system) of its user-interface process and of that process's main thread, and
# the main thread's wake-ups (context switches, voluntary and forced). PAIRS pairs, the order
# swapped from one pair to the next; prints each pair, the ratio of each pair (program / bare),
# and the median and spread (quartiles, extremes) of the ratios, with the load average.
# With "chat" as the fourth argument the two sides are the program twice: the game window with
# the customer-service chat panel shown over it (the VIP button pressed, the panel's page drawn,
# nobody touching it) against the same game window without it.
#   bench/engine/game_idle_bench.sh [build folder] [pairs] [seconds] [bare|chat]
# MRVQ_PERF_DIR=folder records each side's measured span with perf (the CPU clock, call graphs)
# into that folder, one file a side and pair.
# The harness runs the script again inside a D-Bus session of its own, with the program as its
# only argument; the rest goes along in the environment.
if [[ -z "${E2E_IN_DBUS:-}" ]]; then
  export MRVQ_PAIRS=${2:-8} MRVQ_SECONDS=${3:-30} MRVQ_VERSUS=${4:-bare} MRVQ_BUILD
  MRVQ_BUILD=$(readlink -f "${1:-build}")
  program="$MRVQ_BUILD/mrxolbendifavq"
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
fonts=$(readlink -f "$(dirname "$0")/../../res/fonts/aliases.conf")
url="$E2E_PORTAL/game/play/?server=12"
hz=$(getconf CLK_TCK)

# "process-ticks main-thread-ticks main-thread-switches" of process $1.
sample() {
  local p t s
  p=$(awk '{print $14 + $15}' "/proc/$1/stat")
  t=$(awk '{print $14 + $15}' "/proc/$1/task/$1/stat")
  s=$(awk '/ctxt_switches/ {s += $2} END {print s + 0}' "/proc/$1/task/$1/status")
  echo "$p $t $s"
}
# Lets process $1 settle and prints "process-CPU-s main-CPU-s main-wake-ups-a-minute" over
# SECONDS; with MRVQ_PERF_DIR, perf records the span into the file named $2 there.
window() {
  local p0 t0 s0 p1 t1 s1
  sleep 3
  read -r p0 t0 s0 <<<"$(sample "$1")"
  if [[ -n "${MRVQ_PERF_DIR:-}" ]]; then
    perf record -q -e cpu-clock -F 499 -g -p "$1" -o "$MRVQ_PERF_DIR/$2.data" \
      -- sleep "$MRVQ_SECONDS" >/dev/null 2>&1
  else
    sleep "$MRVQ_SECONDS"
  fi
  read -r p1 t1 s1 <<<"$(sample "$1")"
  awk -v p=$((p1 - p0)) -v t=$((t1 - t0)) -v s=$((s1 - s0)) -v hz="$hz" -v d="$MRVQ_SECONDS" \
    'BEGIN {printf "%.2f %.2f %.0f\n", p / hz, t / hz, s * 60 / d}'
}
# Fresh home, stopped and waited for.
stop() {
  kill "$1" 2>/dev/null
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.05; done
  kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  rm -rf "$HOME" && mkdir -p "$HOME"
}
# The game window idle; with $1 "chat", with the chat panel shown over it. $2 names the
# side's perf file.
program_side() {
  local inits chat
  e2e_run_app ns
  launcher=$(lw_launcher) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
  lw_login_as_guest
  inits=$(e2e_count_requests /kefu/api/init)
  lw_open_game 1920 1080
  gw_wait_caption
  e2e_wait_requests /kefu/api/init 60 $((inits + 1)) || e2e_fail "the library was not bound"
  lw_pointer_away
  e2e_wait_drawn 960 540 60 || e2e_fail "the game page was not drawn"
  if [[ "${1:-}" == chat ]]; then
    e2e_wait_for 60 gw_vip_shown || e2e_fail "no VIP button"
    e2e_click_screen $((GW_VIP_LEFT + 37)) 20
    lw_pointer_away
    chat=$(e2e_wait_for 60 gw_chat_window) || e2e_fail "the press opened no chat panel"
    e2e_wait_for 60 gw_on_screen "$chat" || e2e_fail "the chat panel's page was not drawn"
  fi
  window "$E2E_APP_PID" "$2"
  stop "$E2E_APP_PID"
}
bare_side() {
  local out="$E2E_TMP/bare.out" pid
  : >"$out"
  FONTCONFIG_FILE="$fonts" "$MRVQ_BUILD/bench/engine/mrvq_bare_webview" "$url" --size 1916x1038 \
    --stay >"$out" 2>&1 &
  pid=$!
  e2e_wait_for 60 grep -q '^load-finished-ms' "$out" || e2e_fail "the bare window did not load"
  lw_pointer_away
  e2e_wait_drawn 960 540 60 || e2e_fail "the bare window's page was not drawn"
  window "$pid" "$1"
  stop "$pid"
}

# The side measured and the side it is measured against.
if [[ "$MRVQ_VERSUS" == chat ]]; then
  names=("with chat" "without")
  side_a() { program_side chat "chat-$1"; }
  side_b() { program_side "" "game-$1"; }
else
  names=(program bare)
  side_a() { program_side "" "program-$1"; }
  side_b() { bare_side "bare-$1"; }
fi
: >"$E2E_TMP/pairs"
for pair in $(seq "$MRVQ_PAIRS"); do
  if ((pair % 2)); then
    g=$(side_a "$pair")
    b=$(side_b "$pair")
    order="${names[0]} first"
  else
    b=$(side_b "$pair")
    g=$(side_a "$pair")
    order="${names[1]} first"
  fi
  read -r gp gt gs <<<"$g"
  read -r bp bt bs <<<"$b"
  awk -v n="$pair" -v o="$order" -v a="${names[0]}" -v b="${names[1]}" -v gp="$gp" -v gt="$gt" -v gs="$gs" -v bp="$bp" -v bt="$bt" -v bs="$bs" 'BEGIN {
    printf "pair %d (%s): process CPU %s %.2f s, %s %.2f s (%.2f); main thread %.2f s, %.2f s (%.2f); main thread wake-ups a minute %d, %d (%.2f)\n",
      n, o, a, gp, b, bp, (bp > 0 ? gp / bp : 0), gt, bt, (bt > 0 ? gt / bt : 0), gs, bs, (bs > 0 ? gs / bs : 0) }'
  echo "$gp $bp $gt $bt $gs $bs" >>"$E2E_TMP/pairs"
done
# Median and spread of the ratio of columns $2 / $1.
ratios() {
  awk -v a="$1" -v b="$2" '{v[NR] = ($a > 0 ? $b / $a : 0)} END {
    n = NR; for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    v[n + 1] = v[n]; above = 0; for (i = 1; i <= n; i++) if (v[i] > 1.2) above++
    split("0.5 0.25 0.75", q, " ")
    for (k = 1; k <= 3; k++) { x = 1 + q[k] * (n - 1); r[k] = v[int(x)] + (x - int(x)) * (v[int(x) + 1] - v[int(x)]) }
    printf "%.2f (quartiles %.2f to %.2f, range %.2f to %.2f; %d of %d pairs above 1.2)", r[1], r[2], r[3], v[1], v[n], above, n
  }' "$E2E_TMP/pairs"
}
median() { cut -d' ' -f"$1" "$E2E_TMP/pairs" | sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
echo "medians per ${MRVQ_SECONDS} s: process CPU ${names[0]} $(median 1) s, ${names[1]} $(median 2) s; main thread $(median 3) s, $(median 4) s; main thread wake-ups a minute $(median 5), $(median 6)"
echo "ratio ${names[0]} / ${names[1]} over $MRVQ_PAIRS pairs: process CPU $(ratios 2 1)"
echo "  main thread CPU $(ratios 4 3)"
echo "  main thread wake-ups $(ratios 6 5)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
