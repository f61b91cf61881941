#!/usr/bin/env bash
# A sleeping heartbeat reporter costs no wake-ups: two copies of bench/idle/heartbeat_idle run side by
# side for the same time on the real clock, one idle and one with a reporter against the demo
# portal (which answers "1", so the reporter sleeps its 60 s after the first report). Each prints
# its whole-process CPU time and context switches over the window; the portal's record shows how
# many reports arrived (one, before the window).
#   bench/heartbeat_idle.sh [BUILD_FOLDER] [SECONDS]
# The default 58 s (after 1 s of start-up) stays inside the reporter's interval; 60 or more
# takes in its next report as well.
set -euo pipefail
build=$(readlink -f "${1:-build}")
seconds=${2:-58}
tmp=$(mktemp -d)
portal_pid=
cleanup() { [[ -n $portal_pid ]] && kill "$portal_pid" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT
"$build/tools/portal/portal" --port 0 >"$tmp/portal.out" 2>/dev/null &
portal_pid=$!
for _ in $(seq 100); do grep -q listening "$tmp/portal.out" && break; sleep 0.05; done
base=$(sed -n 's/^portal listening on \(http:[^ ]*\).*/\1/p' "$tmp/portal.out")
host=${base#http://}

"$build/bench/mrvq_heartbeat_idle" "$host" "$seconds" idle >"$tmp/idle" &
idle_pid=$!
"$build/bench/mrvq_heartbeat_idle" "$host" "$seconds" reporter >"$tmp/reporter" &
reporter_pid=$!
wait "$idle_pid" "$reporter_pid"
cat "$tmp/idle" "$tmp/reporter"
reports=$(curl -s "$base/__requests" | grep -o '"c":"heartbeat"' | wc -l)
echo "reports received by the portal: $reports"
