#!/usr/bin/env bash
# Start-up of the launcher until its access page has loaded, against a bare WebKitGTK window
# loading the same page with the same fonts (the program's font alias file), in one run:
# milliseconds from starting the process to the page's first request reaching the portal and to
# the program reporting the page's load, and the proportional set size of the process tree (the
# program and its engine processes) at that moment. Prints the medians of several alternating
# runs and the ratios.
#   bench/engine/startup_bench.sh [build folder] [runs]
set -euo pipefail
runs=${2:-7}
source "$(dirname "$0")/../common.sh" "${1:-build}"
url="$base/game/s/wdAccess/?name=mrvq&uid=&suid="

# Sum of Pss over a process and all its descendants, in MB.
tree_pss() {
  local all=("$1") frontier=("$1") next child
  while ((${#frontier[@]})); do
    next=()
    for p in "${frontier[@]}"; do
      for child in $(cat /proc/"$p"/task/*/children 2>/dev/null); do all+=("$child"); next+=("$child"); done
    done
    frontier=("${next[@]}")
  done
  local kb=0 v
  for p in "${all[@]}"; do
    v=$(awk '/^Pss:/ {print $2}' /proc/"$p"/smaps_rollup 2>/dev/null || echo 0)
    kb=$((kb + ${v:-0}))
  done
  echo $((kb / 1024))
}

# Milliseconds from $1 (ns since the epoch) to the first request for the access page.
first_request_ms() {
  local when
  when=$(curl -s "$base/__requests?path=/game/s/wdAccess/" | grep -o '"time":"[^"]*"' | head -1 | cut -d'"' -f4)
  [[ -n "$when" ]] || { echo 0; return; }
  echo $((($(date -d "$when" +%s%N) - $1) / 1000000))
}

# Runs "$@" until its output matches $1's pattern; prints "ms pss first-request-ms".
measure() {
  local pattern=$1
  shift
  local out="$tmp/out.$RANDOM"
  : >"$out"
  curl -s -X POST "$base/__reset" >/dev/null
  local start
  start=$(date +%s%N)
  "$@" >"$out" 2>&1 &
  local pid=$!
  local line=""
  for _ in $(seq 1500); do
    line=$(grep -m1 -E "$pattern" "$out" || true)
    [[ -n "$line" ]] && break
    sleep 0.005
  done
  # Both times count from the moment the script starts the program, on the wall clock the
  # portal's record uses too: exec and library loading are in both, as a player waits for them.
  local ms=$((($(date +%s%N) - start) / 1000000))
  local pss
  pss=$(tree_pss "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$ms $pss $(first_request_ms "$start")"
}

fonts=$(readlink -f "$(dirname "$0")/../../res/fonts/aliases.conf")

app="$tmp/app"
mkdir -p "$app"
cp "$build/mrxolbendifavq" "$app/"
: >"$tmp/bare"
: >"$tmp/launcher"
for _ in $(seq "$runs"); do
  rm -rf "$tmp/home"
  mkdir -p "$tmp/home"
  HOME="$tmp/home" FONTCONFIG_FILE="$fonts" measure '^load-finished-ms' "$build/bench/engine/mrvq_bare_webview" "$url" \
    --size 604x333 --stay >>"$tmp/bare"
  rm -rf "$tmp/home"
  mkdir -p "$tmp/home"
  printf '[mrvq]\nstart=1\nPortalHost=127.0.0.1:%s\n' "$port" >"$app/static.ini"
  (cd "$app" && HOME="$tmp/home" MRVQ_TIMING=1 measure 'access page complete' ./mrxolbendifavq ns) \
    >>"$tmp/launcher"
done
report() {  # name file
  local first load
  first=$(cut -d' ' -f3 "$2" | median)
  load=$(cut -d' ' -f1 "$2" | median)
  echo "$1 first request $first ms, load finished $load ms, PSS $(cut -d' ' -f2 "$2" | median) MB"
}
report "bare window:" "$tmp/bare"
report "launcher:   " "$tmp/launcher"
awk -v a="$(cut -d' ' -f3 "$tmp/launcher" | median)" -v b="$(cut -d' ' -f3 "$tmp/bare" | median)" \
  -v c="$(cut -d' ' -f1 "$tmp/launcher" | median)" -v d="$(cut -d' ' -f1 "$tmp/bare" | median)" \
  'BEGIN {printf "ratio launcher / bare: first request %.2f, load finished %.2f\n", a / b, c / d}'
