#!/usr/bin/env bash
# Start-up of the launcher until its access page has loaded, against a fair bare window: one
# WebKitGTK window loading the same page at the same size (604 x 333), with the same fonts (the
# program's font alias file) and, as the program's access page, without the engine's
# accelerated compositor. Both run as a player's program does, under a private Xvfb with a
# window manager and a D-Bus session, the program copy in its own folder with a fresh home, and
# both are timed from the moment the script spawns them: milliseconds to the page's first request
# reaching the portal and to the page's load reported, and the proportional set size of the
# process tree then. PAIRS pairs, the order swapped from one pair to the next; prints each pair,
# the ratio of each pair (launcher / bare), and the median and spread (quartiles, extremes) of
# the ratios, with the load average.
#   bench/engine/startup_bench.sh [build folder] [pairs]
# The harness runs the script again inside a D-Bus session of its own, with the program as its
# only argument; the build folder and the number of pairs go along in the environment.
if [[ -z "${E2E_IN_DBUS:-}" ]]; then
  export MRVQ_PAIRS=${2:-12} MRVQ_BUILD
  MRVQ_BUILD=$(readlink -f "${1:-build}")
  program="$MRVQ_BUILD/mrxolbendifavq"
else
  program=$1
fi
source "$(dirname "$0")/../../tests/e2e/harness.sh" "$program"
set +e
e2e_start
e2e_start_portal
lw_host=${E2E_PORTAL#http://}
url="$E2E_PORTAL/game/s/wdAccess/?name=mrvq&uid=&suid="
fonts=$(readlink -f "$(dirname "$0")/../../res/fonts/aliases.conf")
printf '[mrvq]\r\nfilename=12345_678.exe\r\nstart=1\r\nPortalHost=%s\r\nGameHost=%s\r\nPayHost=%s\r\nForumHost=%s\r\nServiceHost=%s\r\n' \
  "$lw_host" "$lw_host" "$lw_host" "$lw_host" "$lw_host" >"$E2E_APP_DIR/static.ini"

# Sum of Pss over a process and all its descendants, in MB.
tree_pss() {
  local all=("$1") frontier=("$1") next child p kb=0 v
  while ((${#frontier[@]})); do
    next=()
    for p in "${frontier[@]}"; do
      for child in $(cat /proc/"$p"/task/*/children 2>/dev/null); do all+=("$child"); next+=("$child"); done
    done
    frontier=("${next[@]}")
  done
  for p in "${all[@]}"; do
    v=$(awk '/^Pss:/ {print $2}' /proc/"$p"/smaps_rollup 2>/dev/null)
    kb=$((kb + ${v:-0}))
  done
  echo $((kb / 1024))
}
# Milliseconds from $1 (ns since the epoch) to the first request for the access page.
first_request_ms() {
  local when
  when=$(e2e_requests /game/s/wdAccess/ | grep -o '"time":"[^"]*"' | head -1 | cut -d'"' -f4)
  [[ -n "$when" ]] || { echo 0; return; }
  echo $((($(date -d "$when" +%s%N) - $1) / 1000000))
}
# Runs "$@" (from $2 on, in folder $1) until its output matches the pattern $2; prints
# "load-ms pss-MB first-request-ms".
measure() {
  local dir=$1 pattern=$2
  shift 2
  local out="$E2E_TMP/out.$RANDOM" start pid ms pss
  : >"$out"
  rm -rf "$E2E_TMP/home" && mkdir -p "$E2E_TMP/home"
  curl -s -X POST "$E2E_PORTAL/__reset" >/dev/null
  start=$(date +%s%N)
  (cd "$dir" && exec "$@") >"$out" 2>&1 &
  pid=$!
  for _ in $(seq 6000); do
    grep -qE "$pattern" "$out" && break
    sleep 0.005
  done
  ms=$((($(date +%s%N) - start) / 1000000))
  pss=$(tree_pss "$pid")
  echo "$ms $pss $(first_request_ms "$start")"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  # The program's windows are gone before the next side starts.
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
}
bare() {
  FONTCONFIG_FILE="$fonts" measure "$E2E_TMP" '^load-finished-ms' \
    "$MRVQ_BUILD/bench/engine/mrvq_bare_webview" "$url" --size 604x333 --stay --no-compositing
}
launcher() { MRVQ_TIMING=1 measure "$E2E_APP_DIR" 'access page complete' ./mrxolbendifavq ns; }

: >"$E2E_TMP/pairs"
for pair in $(seq "$MRVQ_PAIRS"); do
  if ((pair % 2)); then
    b=$(bare)
    l=$(launcher)
    order="bare first"
  else
    l=$(launcher)
    b=$(bare)
    order="launcher first"
  fi
  read -r bl bp bf <<<"$b"
  read -r ll lp lf <<<"$l"
  awk -v n="$pair" -v o="$order" -v bl="$bl" -v bp="$bp" -v bf="$bf" -v ll="$ll" -v lp="$lp" -v lf="$lf" 'BEGIN {
    printf "pair %d (%s): first request bare %d ms, launcher %d ms (%.2f); load finished bare %d ms, launcher %d ms (%.2f); PSS bare %d MB, launcher %d MB\n",
      n, o, bf, lf, (bf > 0 ? lf / bf : 0), bl, ll, (bl > 0 ? ll / bl : 0), bp, lp }'
  echo "$bf $lf $bl $ll $bp $lp" >>"$E2E_TMP/pairs"
done
# Median and spread of column $1 (or of the ratio of columns $2 / $1 when $2 is given).
stats() {
  awk -v a="$1" -v b="${2:-0}" '{v[NR] = (b ? ($a > 0 ? $b / $a : 0) : $a)} END {
    n = NR; for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    v[n + 1] = v[n]
    split("0.5 0.25 0.75", q, " ")
    for (k = 1; k <= 3; k++) { x = 1 + q[k] * (n - 1); r[k] = v[int(x)] + (x - int(x)) * (v[int(x) + 1] - v[int(x)]) }
    printf (b ? "%.2f (quartiles %.2f to %.2f, range %.2f to %.2f)" : "%d ms (quartiles %d to %d, range %d to %d)"), r[1], r[2], r[3], v[1], v[n]
  }' "$E2E_TMP/pairs"
}
echo "bare window (no accelerated compositor): first request $(stats 1), load finished $(stats 3)"
echo "launcher: first request $(stats 2), load finished $(stats 4)"
echo "PSS: bare $(cut -d' ' -f5 "$E2E_TMP/pairs" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}') MB, launcher $(cut -d' ' -f6 "$E2E_TMP/pairs" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}') MB (medians)"
echo "ratio launcher / bare over $MRVQ_PAIRS pairs: first request $(stats 1 2), load finished $(stats 3 4)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
