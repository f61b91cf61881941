#!/usr/bin/env bash
# The memory a game leaves behind: the launcher is driven through the portal's pages as a player
# does it (guest login, a server, the game window, close, OK) for ROUNDS rounds, under a private
# Xvfb with a window manager; after each round, back at the access page and settled, the
# proportional set size of the program's process tree and of each of its processes is taken.
# The baseline is the same tree before the first game, in the same run.
#   bench/engine/game_rounds_bench.sh [build folder] [rounds]
# The harness runs the script again inside a D-Bus session of its own, with the program as its
# only argument; the number of rounds goes along in the environment.
if [[ -z "${E2E_IN_DBUS:-}" ]]; then
  export MRVQ_ROUNDS=${2:-15}
  program="$(readlink -f "${1:-build}")/mrxolbendifavq"
else
  program=$1
fi
rounds=$MRVQ_ROUNDS
source "$(dirname "$0")/../../tests/e2e/harness.sh" "$program"
set +e
e2e_start
e2e_start_portal
host="127.0.0.1:${E2E_PORTAL##*:}"
printf '[mrvq]\r\nfilename=12345_678.exe\r\nstart=1\r\nPortalHost=%s\r\nGameHost=%s\r\nPayHost=%s\r\nForumHost=%s\r\nServiceHost=%s\r\n' \
  "$host" "$host" "$host" "$host" "$host" >"$E2E_APP_DIR/static.ini"

count_requests() {
  curl -s "$E2E_PORTAL/__requests?path=$1" | sed 's/},{"seq"/}\n{"seq"/g' | grep -c '"method":"GET"' || true
}
wait_requests() {  # path, at least n, timeout s
  for _ in $(seq $(($3 * 10))); do
    (($(count_requests "$1") >= $2)) && return 0
    sleep 0.1
  done
  return 1
}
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
# "PSS-kB private-kB" of a process; private is its anonymous and shared-memory part, which the
# other programs on the machine do not change (they share the libraries' pages, not these).
mem_kb() {
  awk '/^Pss:/ {p = $2} /^Pss_Anon:|^Pss_Shmem:/ {a += $2} END {print p + 0, a + 0}' \
    /proc/"$1"/smaps_rollup 2>/dev/null || echo "0 0"
}
# "tree-PSS-MB tree-private-MB name:pid:PSS/private ..." for the whole tree.
snapshot() {
  local total=0 anon=0 parts="" p kb an name
  for p in $(tree_pids); do
    read -r kb an <<<"$(mem_kb "$p")"
    total=$((total + ${kb:-0}))
    anon=$((anon + ${an:-0}))
    name=$(cat /proc/"$p"/comm 2>/dev/null)
    parts+=" ${name#WebKit}:$p:$((${kb:-0} / 1024))/$((${an:-0} / 1024))"
  done
  echo "$((total / 1024)) $((anon / 1024))$parts"
}
launcher_mapped() { xwininfo -id "$launcher" | grep -q IsViewable; }
click_page() {
  local x y
  read -r x y _ _ <<<"$(e2e_geometry "$launcher")"
  xdotool mousemove $((x + 383 + $1)) $((y + 196 + $2)) sleep 0.2 click 1
}
game_window() {
  local id
  for id in $(xdotool search --onlyvisible --name '^FerrinAurvane$' 2>/dev/null); do
    [[ "$id" != "$launcher" ]] && { echo "$id"; return 0; }
  done
  return 1
}
answer_ok() {
  local dialog=""
  for _ in $(seq 100); do
    dialog=$(xdotool search --onlyvisible --name '^退出提示$' 2>/dev/null | head -1) && [[ -n "$dialog" ]] && break
    sleep 0.1
  done
  [[ -n "$dialog" ]] || e2e_fail "no leave question"
  xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus --sync "$dialog"
  sleep 0.2
  xdotool key Return
}
settle() { sleep 3; }

e2e_run_app ns
launcher=$(e2e_wait_window FerrinAurvane 30) || e2e_fail "no launcher"
wait_requests /game/s/wdAccess/ 1 30 || e2e_fail "the access page was not requested"
sleep 2
click_page 50 244  # play as a guest
sleep 2
settle
before=$(snapshot)
echo "before the first game: $before"
: >"$E2E_TMP/rounds"
for round in $(seq "$rounds"); do
  plays=$(count_requests /game/play/)
  click_page 300 186  # server 12
  game=""
  for _ in $(seq 200); do game=$(game_window) && break; sleep 0.1; done
  [[ -n "$game" ]] || e2e_fail "round $round: no game window"
  wait_requests /game/play/ $((plays + 1)) 30 || e2e_fail "round $round: the game page was not requested"
  sleep 2
  accesses=$(count_requests /game/s/wdAccess/)
  read -r x y w _ <<<"$(e2e_geometry "$game")"
  xdotool mousemove $((x + w - 23)) $((y + 20)) sleep 0.1 mousemove $((x + w - 20)) $((y + 20)) sleep 0.2 click 1
  answer_ok
  for _ in $(seq 100); do launcher_mapped && break; sleep 0.1; done
  launcher_mapped || e2e_fail "round $round: the launcher did not come back"
  wait_requests /game/s/wdAccess/ $((accesses + 1)) 30 || e2e_fail "round $round: no reload"
  settle
  now=$(snapshot)
  echo "after round $round: $now"
  echo "$now" | cut -d' ' -f1,2 >>"$E2E_TMP/rounds"
  echo "$now" >>"$E2E_TMP/snapshots"
done
e2e_close "$launcher"
# For PSS and for the private part: before, after round 1, after the last round, the median
# after a round and its ratio to before, and the growth (least-squares slope, MB a round).
summary() {  # column name before
  local med
  med=$(cut -d' ' -f"$1" "$E2E_TMP/rounds" | sort -n |
    awk '{s[NR] = $1} END {print (NR % 2) ? s[(NR + 1) / 2] : (s[NR / 2] + s[NR / 2 + 1]) / 2}')
  awk -v c="$1" -v what="$2" -v b="$3" -v med="$med" '{a[NR] = $c} END {
    n = NR; sum = 0; for (i = 1; i <= n; i++) sum += a[i]
    mx = (n + 1) / 2; my = sum / n; sxy = 0; sxx = 0
    for (i = 1; i <= n; i++) { sxy += (i - mx) * (a[i] - my); sxx += (i - mx) ^ 2 }
    printf "%s: before the first game %d MB; after round 1 %d MB, after round %d %d MB; median after a round %d MB, %.2f times before; growth %.2f MB a round\n",
      what, b, a[1], n, a[n], med, med / b, (sxx > 0 ? sxy / sxx : 0)
  }' "$E2E_TMP/rounds"
}
read -r before_pss before_private _ <<<"$before"
summary 1 "tree PSS" "$before_pss"
summary 2 "tree private" "$before_private"
# Where it goes: the private part of each process that lived from before the first game to the
# last round (the program, its network process, the access page's web process), and of those
# that came and stayed.
{ echo "$before"; cat "$E2E_TMP/snapshots"; } | awk '{
  for (i = 3; i <= NF; i++) {
    split($i, f, ":"); split(f[3], m, "/"); key = f[1] ":" f[2]
    if (!(key in first)) { first[key] = m[2]; from[key] = NR - 1; order[++n] = key }
    last[key] = m[2]; seen[key] = NR - 1
  }
} END {
  for (k = 1; k <= n; k++) {
    key = order[k]
    if (seen[key] != NR - 1) continue  # gone before the end (a game page)
    printf "private of %s: %s %d MB, after round %d %d MB\n", key,
      (from[key] == 0 ? "before the first game" : "after round " from[key]), first[key], NR - 1, last[key]
  }
}'
