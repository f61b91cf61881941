#!/usr/bin/env bash
# The script bridge on the real engine: synchronous calls from page script against the engine's
# cheapest native function in the same run, and the time a forwarded call takes to reach its
# owner. Runs under a private Xvfb with the demo portal.
#   bench/bridge_bench.sh [build folder]
set -euo pipefail
source "$(dirname "$0")/common.sh" "${1:-build}"
HOME="$tmp" MRVQ_BRIDGE_FLOOR=1 "$build/tests/mrvq_bridge_host" "$base/test/bridge-bench.html" \
  2>/dev/null | grep -E '"latency"|done:' | sed 's/\\"/"/g'
