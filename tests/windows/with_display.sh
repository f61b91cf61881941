#!/usr/bin/env bash
# Runs a Windows test program of a build folder under Wine on a private display (Xvfb on a free
# display, with openbox), for the tests that make windows:
#
#   tests/windows/with_display.sh <build-folder> <program.exe> [args...]
#
# The program sees MRVQ_WIN_TEST_DISPLAY=1: tests that need a display run only then, so the
# unit-test shards (no display, or the developer's own) skip them. Its exit code is the
# program's. It runs in a Wine prefix of its own (<build-folder>/wine/prefix-display): Wine's
# desktop process takes the display of the first program of a prefix, and the shards' prefix
# has none.
set -euo pipefail
[[ $# -ge 2 && -f $1/CMakeCache.txt ]] || { echo "usage: $0 <build-folder> <program.exe> [args...]" >&2; exit 2; }
build=$(cd "$1" && pwd)
shift
root=$(cd "$(dirname "$0")/../.." && pwd)
export MRVQ_WINE_PREFIX=$build/wine/prefix-display
for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || { echo "with_display: no $tool (scripts/setup.sh installs it)" >&2; exit 2; }
done
tmp=$(mktemp -d "${TMPDIR:-/tmp}/mrvq-wine-display.XXXXXX")
pids=()
cleanup() {
  # Wine's processes of the prefix first: they hold the display.
  "$root/cmake/wine-run.sh" --stop "$build" 2>/dev/null || true
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
wait_for() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}
: >"$tmp/display"
Xvfb -displayfd 3 -r -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
wait_for 60 test -s "$tmp/display" || { echo "with_display: Xvfb named no display: $(cat "$tmp/xvfb.log")" >&2; exit 2; }
export DISPLAY=":$(head -n1 "$tmp/display")"
openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
pids+=($!)
wm_managing() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 60 wm_managing || { echo "with_display: openbox does not manage $DISPLAY" >&2; exit 2; }
export MRVQ_WIN_TEST_DISPLAY=1
rc=0
"$root/cmake/wine-run.sh" "$@" || rc=$?
exit "$rc"
