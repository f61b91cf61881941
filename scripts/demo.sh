#!/usr/bin/env bash
# Sets up this machine, builds the program and shows it.
#   scripts/demo.sh          with a display: runs the program as an installed copy in build/demo/
#                            against the demo portal on 127.0.0.1:18650 (tools/portal) and shows
#                            the launcher until you close it. Without one: the tour
#                            (scripts/tour.sh), which plays the whole road under a private Xvfb
#                            and leaves one screenshot a step in build/demo/.
#   scripts/demo.sh --tour   the tour, also where there is a display
#   scripts/demo.sh --docs   the tour, then the README's pictures in docs/ made again from it
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
case $mode in
  "" | --tour | --docs) ;;
  *) echo "usage: scripts/demo.sh [--tour | --docs]" >&2 && exit 2 ;;
esac
started=$SECONDS
scripts/setup.sh
scripts/build.sh build

demo=build/demo
mkdir -p "$demo"

if [[ -z "$mode" && -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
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
  echo "demo: running on $DISPLAY; close the launcher to end"
  ./mrxolbendifavq ns
  exit 0
fi

echo "demo: setup and build took $((SECONDS - started)) s; now the tour, under a private Xvfb"
scripts/tour.sh build/mrxolbendifavq "$demo"
[[ $mode == --docs ]] || exit 0

# The README's pictures: the launcher, the game window with the chat open and the boss-key
# dialog over the game, each cut from the tour's picture around its window and made smaller.
docs_picture() {  # tour picture, docs file, margin around the window (pixels), scale
  local x y w h
  read -r _ x y w h _ < <(grep "^$1 " "$demo/pictures.txt")
  x=$((x > $3 ? x - $3 : 0)) y=$((y > $3 ? y - $3 : 0))
  w=$((w + 2 * $3)) h=$((h + 2 * $3))
  convert "$demo/$1" -crop "${w}x${h}+$x+$y" +repage -resize "$4" -strip \
    -define png:compression-level=9 "$2"
  echo "demo: $2 from $demo/$1"
}
mkdir -p docs
docs_picture 01-launcher.png docs/launcher.png 20 75%
docs_picture 05-chat.png docs/game-chat.png 2000 1280x720
docs_picture 08-boss-key.png docs/boss-key-dialog.png 160 100%
