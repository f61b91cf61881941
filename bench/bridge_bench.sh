#!/usr/bin/env bash
# The script bridge on the real engine: synchronous calls from page script against the engine's
# cheapest native function in the same run, and the time a forwarded call takes to reach its
# owner. Runs under a private Xvfb with the demo portal.
#   bench/bridge_bench.sh [build folder]
set -euo pipefail
build=$(readlink -f "${1:-build}")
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
HOME="$tmp" MRVQ_BRIDGE_FLOOR=1 "$build/tests/mrvq_bridge_host" "$base/test/bridge-bench.html" \
  2>/dev/null | grep -E '"latency"|done:' | sed 's/\\"/"/g'
