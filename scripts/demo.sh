#!/usr/bin/env bash
# Sets up this machine, builds the program and runs it as an installed copy in build/demo/,
# against the demo portal on 127.0.0.1:18650 (tools/portal). With a display it shows the
# launcher until you close it. Without one it runs everything under a private Xvfb for a few
# seconds and leaves a screenshot in build/demo/launcher.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build

demo=build/demo
mkdir -p "$demo"
cp build/mrxolbendifavq "$demo/"
portal=$(readlink -f build/tools/portal/portal)
cd "$demo"

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

if curl -s -o /dev/null "http://127.0.0.1:18650/"; then
  echo "demo: a portal already answers on 127.0.0.1:18650; using it"
else
  "$portal" --port 18650 >portal.log 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do grep -q listening portal.log 2>/dev/null && break; sleep 0.05; done
  grep -q listening portal.log || { echo "demo: the portal did not start:"; cat portal.log; exit 1; }
fi

if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
  echo "demo: running on $DISPLAY; close the launcher to end"
  ./mrxolbendifavq ns
  exit 0
fi

echo "demo: no display here; running under Xvfb and taking a screenshot"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>xvfb.display >xvfb.log 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s xvfb.display ]] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 xvfb.display)"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
# A compositor shows the launcher's transparent margins as they are on a desktop.
xcompmgr >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
centre() { import -window root -crop 1x1+960+540 -depth 8 txt:- 2>/dev/null | tail -n1 | awk '{print $3}'; }
empty=$(centre)
./mrxolbendifavq ns >app.log 2>&1 &
pids+=($!)
# The screenshot is taken once the access page is drawn in the launcher's browser area (the middle
# of the screen: neither the empty screen nor the area's black), or after 60 s at the latest.
for _ in $(seq 600); do
  pixel=$(centre)
  [[ -n "$pixel" && "$pixel" != "$empty" && "$pixel" != "#000000" ]] && break
  sleep 0.1
done
sleep 1  # the rest of the page's first frame
import -window root launcher.png
echo "demo: screenshot at $(pwd)/launcher.png (settings in $(pwd)/static.ini)"
