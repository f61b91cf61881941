#!/usr/bin/env bash
# Opening the game window to its page's first DocumentComplete, against a bare WebKitGTK window
# loading the same page, alternating runs under a private Xvfb with the demo portal; prints each
# side's times and their medians.
#   bench/engine/game_open_bench.sh [build folder] [runs]
set -euo pipefail
runs=${2:-7}
source "$(dirname "$0")/../common.sh" "${1:-build}"
url="$base/game/play/?server=12"
export HOME="$tmp/home"
mkdir -p "$HOME"

# Runs $@ and prints the number after "load-finished-ms".
measure() { timeout 60 "$@" 2>/dev/null | sed -n 's/^load-finished-ms \([0-9.]*\).*/\1/p'; }

: >"$tmp/game" && : >"$tmp/bare"
# One warm-up of each, so both find the engine's files in the page cache.
measure "$build/bench/engine/mrvq_game_open" "$url" >/dev/null
measure "$build/bench/engine/mrvq_bare_webview" "$url" >/dev/null
for _ in $(seq "$runs"); do
  measure "$build/bench/engine/mrvq_game_open" "$url" >>"$tmp/game"
  measure "$build/bench/engine/mrvq_bare_webview" "$url" >>"$tmp/bare"
done
game=$(median <"$tmp/game")
bare=$(median <"$tmp/bare")
echo "game window, open to DocumentComplete (ms): $(tr '\n' ' ' <"$tmp/game")"
echo "bare WebKitGTK window, start to load finished (ms): $(tr '\n' ' ' <"$tmp/bare")"
awk -v g="$game" -v b="$bare" 'BEGIN {printf "median: game %.1f ms, bare %.1f ms, ratio %.2f\n", g, b, g / b}'
