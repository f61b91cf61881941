#!/usr/bin/env bash
# The pixel test of the two builds' drawing: scripts/skin-pixels.sh <linux folder> <windows folder>
#
# Builds the skin sample (tools/skinshot) in a Linux and a Windows build folder, draws it with
# both (the Windows one under Wine, through cmake/wine-run.sh) and compares the pictures pixel
# by pixel: outside text within 1 per channel, inside text within the tolerance skinshot
# states. The pictures, their text rectangles and a picture of the differences stay in
# <windows folder>/skin-pixels. Exit status 0 when they match.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
[[ $# -eq 2 ]] || { echo "usage: $0 <linux build folder> <windows build folder>" >&2; exit 2; }
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
out=$windows/skin-pixels
mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.text

cmake --build "$linux" --target skinshot >/dev/null
cmake --build "$windows" --target skinshot >/dev/null

# The Linux program resolves the skin's families through the program's alias file, as the
# product does once it has installed it.
FONTCONFIG_FILE=$root/res/fonts/aliases.conf "$linux/tools/skinshot/skinshot" "$root/res/skin" \
  "$out/linux.png"
"$root/cmake/wine-run.sh" "$windows/skinshot.exe" "$root/res/skin" "$out/windows.png"
echo "skin-pixels: Wine's fonts for the skin families: $(cat "$windows/wine/prefix/.mrvq-font-replacements" 2>/dev/null || echo none)"
"$linux/tools/skinshot/skinshot" --compare "$out/linux.png" "$out/windows.png" "$out/diff.png"
