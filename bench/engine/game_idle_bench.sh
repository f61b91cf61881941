#!/usr/bin/env bash
# The game window's idle cost: CPU time of the program's user-interface process while the game
# window shows the game page with nobody playing (its scene goes on at its own pace) and the trial
# banner animates (150 ms steps), against a bare WebKitGTK window on the same page at the same
# size, in one run of alternating pairs under a private Xvfb. Each side runs for SECONDS after its
# page has settled; CPU time (user + system) comes from /proc. Prints each side's seconds, the
# medians and their ratio, and the ratio within each pair with its median.
#   bench/engine/game_idle_bench.sh [build folder] [runs] [seconds] [page path]
# A page that draws nothing at all (/test/target.html) leaves the bare window's process asleep
# (a tick or two of CPU a minute): there the figures tell what the banner alone costs, and their
# ratio only how many clock ticks the bare side happened to be charged.
set -euo pipefail
runs=${2:-3}
seconds=${3:-60}
source "$(dirname "$0")/../common.sh" "${1:-build}"
url="$base${4:-/game/play/?server=12}"
export HOME="$tmp/home"
mkdir -p "$HOME"
# Both sides resolve the skin's and the pages' font families the same way.
fonts=$(readlink -f "$(dirname "$0")/../../res/fonts/aliases.conf")
# The program deploys its plug-in beside itself: a copy of its own.
app="$tmp/app"
mkdir -p "$app"
cp "$build/bench/engine/mrvq_game_open" "$app/"
hz=$(getconf CLK_TCK)

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Runs "$@" until its output matches $1, lets the page settle, and prints the CPU seconds the
# process uses over the next $seconds seconds.
measure() {
  local pattern=$1
  shift
  local out="$tmp/out.$RANDOM"
  : >"$out"
  "$@" >"$out" 2>&1 &
  local pid=$!
  for _ in $(seq 600); do grep -qE "$pattern" "$out" && break; sleep 0.05; done
  sleep 3
  local before after
  before=$(ticks "$pid")
  sleep "$seconds"
  after=$(ticks "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v t=$((after - before)) -v hz="$hz" 'BEGIN {printf "%.2f\n", t / hz}'
}

: >"$tmp/game" && : >"$tmp/bare"
for _ in $(seq "$runs"); do
  (cd "$app" && measure '^game-window-open' ./mrvq_game_open "$url" --trial) >>"$tmp/game"
  FONTCONFIG_FILE="$fonts" measure '^load-finished-ms' "$build/bench/engine/mrvq_bare_webview" \
    "$url" --size 1916x1038 --stay >>"$tmp/bare"
done
game=$(median <"$tmp/game")
bare=$(median <"$tmp/bare")
echo "game window with the banner, UI process CPU s per ${seconds} s: $(tr '\n' ' ' <"$tmp/game")"
echo "bare WebKitGTK window, UI process CPU s per ${seconds} s: $(tr '\n' ' ' <"$tmp/bare")"
awk -v g="$game" -v b="$bare" 'BEGIN {printf "median: game %.2f s, bare %.2f s, ratio %.2f\n", g, b, (b > 0 ? g / b : 0)}'
# Each pair ran back to back, under the same load of the machine: the ratio within each pair,
# and their median, shows less of the load's drift between pairs than the ratio of the medians.
pairs=$(paste "$tmp/game" "$tmp/bare" | awk '{printf "%.2f\n", ($2 > 0 ? $1 / $2 : 0)}')
echo "ratio in each pair: $(tr '\n' ' ' <<<"$pairs")"
echo "median of the pair ratios: $(median <<<"$pairs")"
