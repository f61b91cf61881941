#!/usr/bin/env bash
# End to end under Wine with a display: the downloaded program installs itself, starts the
# installed copy, and that copy shows its launcher as a per-pixel-alpha window centred on the
# screen, drawn from the skin; the window manager's close ends the program with 0.
#
#   tests/windows/test_launcher.sh <windows-build-folder>
#
# A private X server (Xvfb on a free display) with openbox, and a Wine prefix of its own in a
# temporary folder (as the installation test makes it). The screenshot and the picture of its
# differences from the skin stay in <windows-build-folder>/e2e-launcher.
set -euo pipefail
[[ $# -eq 1 && -f $1/CMakeCache.txt ]] || { echo "usage: $0 <windows-build-folder>" >&2; exit 2; }
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
[[ -f $build/mrxolbendifavq.exe ]] || { echo "test_launcher: $build/mrxolbendifavq.exe is not built" >&2; exit 2; }
for tool in Xvfb openbox xdotool wmctrl xprop import convert compare; do
  command -v "$tool" >/dev/null || { echo "test_launcher: no $tool (scripts/setup.sh installs it)" >&2; exit 2; }
done
if command -v wine >/dev/null; then
  wine=$(command -v wine) wineserver=$(command -v wineserver)
elif [[ -x /usr/lib/wine/wine64 ]]; then
  wine=/usr/lib/wine/wine64 wineserver=/usr/lib/wine/wineserver64
else
  echo "test_launcher: no Wine (scripts/setup-windows.sh installs it)" >&2
  exit 2
fi

out=$build/e2e-launcher
mkdir -p "$out"
rm -f "$out"/*.png
tmp=$(mktemp -d "${TMPDIR:-/tmp}/mrvq-wine-launcher.XXXXXX")
export WINEPREFIX=$tmp/prefix
pids=()
cleanup() {
  [[ -d $WINEPREFIX ]] && { "$wineserver" -k 2>/dev/null || true; }
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
log() { echo "test_launcher: $*"; }
fail() {
  echo "test_launcher: FAILED: $*" >&2
  [[ -n ${DISPLAY:-} ]] && import -window root "$out/failure.png" 2>/dev/null
  exit 1
}
expect_eq() {
  [[ "$2" == "$3" ]] || fail "$1: expected [$3], got [$2]"
}
# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.2
  done
}

# The display: Xvfb names a free one itself; then openbox, once the server answers.
: >"$tmp/display"
Xvfb -displayfd 3 -r -screen 0 1920x1080x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
wait_for 60 test -s "$tmp/display" || fail "Xvfb named no display: $(cat "$tmp/xvfb.log")"
export DISPLAY=":$(head -n1 "$tmp/display")"
openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
pids+=($!)
wm_managing() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 60 wm_managing || fail "openbox does not manage $DISPLAY: $(cat "$tmp/openbox.log")"
# A desktop of one colour other than black, so that what the launcher's alpha lets through
# shows (ImageMagick's display sets the root window's background and ends).
convert -size 8x8 'xc:#3a6ea5' "$tmp/desktop.png"
display -window root "$tmp/desktop.png" 2>/dev/null || true  # it answers 1 when done
desktop=$(import -window root -crop 1x1+0+0 +repage -format '%[pixel:p{0,0}]' info: 2>/dev/null)
expect_eq "the desktop's colour" "$desktop" "srgb(58,110,165)"
log "display $DISPLAY"

# The Wine environment of the installation test: the player 玩家, a Chinese locale.
mkdir -p "$tmp/home"
unset WAYLAND_DISPLAY LC_ALL LC_CTYPE LC_MESSAGES LANGUAGE
export HOME=$tmp/home USER=玩家 LOGNAME=玩家 LANG=zh_CN.UTF-8 TZ=UTC WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf-\?8'; then
  if [[ -d $build/wine/locale/zh_CN.UTF-8 ]]; then
    export LOCPATH=$build/wine/locale
  else
    mkdir -p "$tmp/locale"
    localedef -i zh_CN -f UTF-8 "$tmp/locale/zh_CN.UTF-8" ||
      fail "cannot make the zh_CN.UTF-8 locale (Debian package locales)"
    export LOCPATH=$tmp/locale
  fi
fi
started=$SECONDS
"$wine" wineboot --init </dev/null >"$tmp/wineboot.log" 2>&1 || fail "wineboot: $(cat "$tmp/wineboot.log")"
timeout 120 "$wineserver" -w || fail "the prefix's start-up does not end"
for link in "$tmp/prefix/drive_c/users/玩家"/*; do
  [[ -L $link ]] && { rm "$link"; mkdir "$link"; }
done
# The skin's families as the unit tests' prefixes have them (cmake/wine-run.sh).
if [[ -f $build/wine/prefix/.mrvq-font-replacements ]]; then
  read -r -a replacements <"$build/wine/prefix/.mrvq-font-replacements"
  for r in "${replacements[@]}"; do
    "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${r%%=*}" /d "${r#*=}" /f \
      >/dev/null 2>&1
  done
fi
log "prefix made in $((SECONDS - started)) s"

mkdir -p "$tmp/下载"
cp "$build/mrxolbendifavq.exe" "$tmp/下载/98765_4321.exe"
rc=0
timeout 120 "$wine" "$tmp/下载/98765_4321.exe" </dev/null >"$tmp/run.out" 2>&1 || rc=$?
expect_eq "installer exit code" "$rc" "0"

# The installed copy's launcher: on show, the size of its skin, centred on the screen.
launcher() { xdotool search --onlyvisible --name '^FerrinAurvane$' 2>/dev/null | head -n1; }
has_launcher() { [[ -n $(launcher) ]]; }
wait_for 60 has_launcher || fail "no launcher on show: $(xdotool search --name . getwindowname %@ 2>/dev/null | paste -sd,)"
win=$(launcher)
geometry() {
  xdotool getwindowgeometry --shell "$win" | awk -F= '/^(X|Y|WIDTH|HEIGHT)=/ { printf "%s ", $2 }' | sed 's/ $//'
}
placed() { [[ $(geometry) == "363 177 1194 725" ]]; }
wait_for 20 placed || true
expect_eq "launcher geometry (x y width height)" "$(geometry)" "363 177 1194 725"
log "launcher on show after $((SECONDS - started)) s"

# Its pixels against the skin: the launcher's background (skin image 109), buttons on top of
# it. Wine shows a per-pixel-alpha window without a compositor as the X shape of its pixels
# that are not fully clear, each drawn as the image over black (premultiplied); Windows blends
# the translucent ones (the shadow round the frame) with what lies below. So: the desktop where
# the image is clear, and the image over black everywhere else.
shot=$out/launcher.png
ref=$out/skin.png
drawn() {
  import -window root -crop 1194x725+363+177 +repage "$shot" 2>/dev/null &&
    [[ $(convert "$shot" -format '%[fx:mean]' info:) != 0 ]]
}
wait_for 20 drawn || fail "the launcher shows nothing"
import -window root "$out/screen.png" 2>/dev/null
skin=$root/res/skin/109.png
convert "$skin" -background black -flatten "$tmp/over-black.png"
convert "$skin" -alpha extract -threshold 0 "$tmp/shape.png"
convert -size 1194x725 "xc:$desktop" "$tmp/over-black.png" "$tmp/shape.png" -composite "$ref"
differing=$(compare -metric AE -fuzz 2% "$ref" "$shot" "$out/diff.png" 2>&1 >/dev/null || true)
differing=${differing%% *}
total=$((1194 * 725))
share=$((differing * 1000 / total))
log "pixels unlike the skin's background: $differing of $total (${share} per mille)"
# The buttons cover about 1.2 % of the window; a launcher drawn wrongly, misplaced, without its
# alpha (a box of the window's size) or over black differs in far more.
((share <= 30)) || fail "the launcher is not the skin: $differing of $total pixels differ (see $out)"
# Where the image is clear, the desktop shows through: the corners, and the strip between the
# emblem and the frame.
corner=$(convert "$shot" -crop 1x1+2+2 +repage -format '%[pixel:p{0,0}]' info:)
expect_eq "a clear corner of the launcher" "$corner" "$desktop"

# The pointer over a button (the round one at the top of the right-hand column): it lights up,
# as the skin's hover frame has it; moved on within the window, it goes back.
button=60x60+1044+170
crop() { import -window root -crop "$1" +repage "$2" 2>/dev/null; }
shifted() { crop "$(awk -F'[x+]' '{ printf "%sx%s+%d+%d", $1, $2, $3 + 363, $4 + 177 }' <<<"$button")" "$1"; }
changed_from() {
  shifted "$tmp/now.png" &&
    (($(compare -metric AE -fuzz 2% "$1" "$tmp/now.png" null: 2>&1 || true) > 200))
}
same_as() {
  shifted "$tmp/now.png" &&
    (($(compare -metric AE -fuzz 2% "$1" "$tmp/now.png" null: 2>&1 || true) <= 20))
}
shifted "$tmp/button-idle.png"
xdotool mousemove $((363 + 1074)) $((177 + 200))
wait_for 10 changed_from "$tmp/button-idle.png" || fail "the button does not light up under the pointer"
cp "$tmp/now.png" "$out/button-hover.png"
xdotool mousemove $((363 + 600)) $((177 + 400))
wait_for 10 same_as "$tmp/button-idle.png" || fail "the button stays lit after the pointer moved on"
log "a button lights up under the pointer and goes back after it"

# A press on the artwork outside the buttons drags the window (the system's move, which the
# window manager carries out); the window manager's report reaches the program.
xdotool mousemove $((363 + 400)) $((177 + 100)) mousedown 1
# The window manager takes the pointer once the program has asked it to move the window: until
# the window follows the pointer, the pointer goes on moving a little at a time.
following() {
  xdotool mousemove_relative -- 4 2
  read -r left top _ <<<"$(geometry)"
  ((left != 363 || top != 177))
}
wait_for 10 following || fail "the launcher does not follow a press on its artwork"
xdotool mousemove_relative -- 60 30
xdotool mouseup 1
moved() { read -r left top _ <<<"$(geometry)" && ((left > 363 + 40 && top > 177 + 20)); }
wait_for 10 moved || fail "the drag did not move the launcher: $(geometry)"
log "dragged by its artwork to $(geometry)"
read -r left top _ <<<"$(geometry)"

# Its close button asks first, in a message box with the question's icon; Escape answers
# Cancel, and the launcher stays.
xdotool mousemove $((left + 990)) $((top + 118)) click 1
box() { xdotool search --onlyvisible --name '^退出提示$' 2>/dev/null | head -n1; }
has_box() { [[ -n $(box) ]]; }
wait_for 10 has_box || fail "no message box after the close button"
# Drawn once its icon, text and buttons show: many colours rather than its empty background.
box_drawn() {
  local g
  g=$(xdotool getwindowgeometry --shell "$(box)" |
    awk -F= '/^WIDTH=/ { w = $2 } /^HEIGHT=/ { h = $2 } /^X=/ { x = $2 } /^Y=/ { y = $2 }
             END { printf "%dx%d+%d+%d", w, h, x, y }')
  import -window root -crop "$g" +repage "$tmp/box.png" 2>/dev/null &&
    (($(convert "$tmp/box.png" -format '%k' info:) > 40))
}
wait_for 10 box_drawn || fail "the message box draws nothing"
import -window root "$out/exit-question.png" 2>/dev/null
log "message box 退出提示 on show ($out/exit-question.png)"
# The box takes the keyboard as it comes up (it is the program's foreground window).
focused_box() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$(box)" ]]; }
wait_for 10 focused_box || log "the box has not the keyboard focus: $(xdotool getwindowfocus 2>/dev/null) against $(box)"
xdotool key Escape
no_box() { ! has_box; }
wait_for 10 no_box || fail "the message box stays after Escape"
has_launcher || fail "the launcher went after Cancel"

# The boss key (F10, registered with RegisterHotKey) hides the launcher and brings it back.
# Wine hears a key only while one of its windows has the keyboard: first the launcher, then
# the shell's own tray window, where Wine keeps the program's icon without a notification area.
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
xdotool key F10
hidden() { ! has_launcher; }
wait_for 10 hidden || fail "F10 did not hide the launcher"
tray=$(xdotool search --name '^Wine System Tray$' 2>/dev/null | head -n1)
[[ -n $tray ]] || fail "no tray window of Wine's shell, so no icon"
xdotool windowactivate --sync "$tray" 2>/dev/null || xdotool windowfocus --sync "$tray"
xdotool key F10
wait_for 10 has_launcher || fail "F10 again did not bring the launcher back"
win=$(launcher)
log "F10 hides the launcher and shows it again"

# The window manager's close: the program saves its settings and ends.
wmctrl -i -c "$win"
gone() { ! has_launcher; }
wait_for 30 gone || fail "the launcher is still on show after the close"
timeout 60 "$wineserver" -w || fail "the program did not end after the close"
log "ok"
