#!/usr/bin/env bash
# Sets up this machine, builds the program and runs it as an installed copy in build/demo/.
# With a display it shows the launcher until you close it. Without one it runs the program under
# a private Xvfb for a few seconds and leaves a screenshot in build/demo/launcher.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build

demo=build/demo
mkdir -p "$demo"
cp build/mrxolbendifavq "$demo/"
cd "$demo"

if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
  echo "demo: running on $DISPLAY; close the launcher to end"
  exec ./mrxolbendifavq ns
fi

echo "demo: no display here; running under Xvfb and taking a screenshot"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>xvfb.display >xvfb.log 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s xvfb.display ]] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 xvfb.display)"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
./mrxolbendifavq ns &
pids+=($!)
sleep 4
import -window root launcher.png
echo "demo: screenshot at $(pwd)/launcher.png (settings in $(pwd)/static.ini)"
