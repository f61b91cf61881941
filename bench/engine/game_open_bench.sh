#!/usr/bin/env bash
# Opening the game window to its page's first DocumentComplete, against a bare WebKitGTK window
# loading the same page, alternating runs under a private Xvfb with the demo portal; prints each
# side's times and their medians.
#   bench/engine/game_open_bench.sh [build folder] [runs]
set -euo pipefail
build=$(readlink -f "${1:-build}")
runs=${2:-7}
tmp=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$tmp"; }
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s "$tmp/display" ]] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$tmp/display")"
"$build/tools/portal/portal" --port 0 >"$tmp/portal.out" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do grep -q listening "$tmp/portal.out" && break; sleep 0.05; done
base=$(sed -n 's/^portal listening on \(http:[^ ]*\).*/\1/p' "$tmp/portal.out")
url="$base/game/play/?server=12"
export HOME="$tmp/home"
mkdir -p "$HOME"

# Runs $@ and prints the number after "load-finished-ms".
measure() { timeout 60 "$@" 2>/dev/null | sed -n 's/^load-finished-ms \([0-9.]*\).*/\1/p'; }
median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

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
