#!/usr/bin/env bash
# End to end under Wine, on a display of the test's own with an XEmbed notification area
# (trayer): the tray's unit tests, which need a display (Wine without one makes no top-level
# windows), and then mrvq_win_tray_probe.exe, whose icon Wine docks into trayer: the icon's
# pixels on screen, a right click reaching the program and opening its menu, the menu's choice
# by the keyboard, a double click, the hot key typed while the pointer rests on the icon, and
# the menu's last item ending the program with its icon gone.
#
#   tests/windows/test_tray.sh <windows-build-folder>
#
# Like the installation test it makes a Wine prefix of its own in a temporary folder: the
# build folder's prefix may have a desktop already, started without a display by the unit
# tests, and every program of a prefix uses its desktop's display. What the test saw stays in
# <folder>/tray-e2e (the menu's picture, the probe's lines).
set -euo pipefail
[[ $# -eq 1 && -f $1/CMakeCache.txt ]] || { echo "usage: $0 <windows-build-folder>" >&2; exit 2; }
build=$(cd "$1" && pwd)
for f in mrvq_win_unit_tests.exe mrvq_win_tray_probe.exe; do
  [[ -f $build/$f ]] || { echo "test_tray: $build/$f is not built" >&2; exit 2; }
done
for tool in Xvfb trayer xdotool xwininfo import python3; do
  command -v "$tool" >/dev/null || { echo "test_tray: no $tool (scripts/setup.sh installs it)" >&2; exit 2; }
done
if command -v wine >/dev/null; then
  wine=$(command -v wine) wineserver=$(command -v wineserver)
elif [[ -x /usr/lib/wine/wine64 ]]; then
  wine=/usr/lib/wine/wine64 wineserver=/usr/lib/wine/wineserver64
else
  echo "test_tray: no Wine (scripts/setup-windows.sh installs it)" >&2
  exit 2
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/mrvq-wine-tray.XXXXXX")
out=$build/tray-e2e
rm -rf "$out"
mkdir -p "$out"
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
fail() {
  echo "test_tray: FAILED: $*" >&2
  [[ -f $out/probe.log ]] && { echo "test_tray: the probe said:" >&2; cat "$out/probe.log" >&2; }
  exit 1
}
log() { echo "test_tray: $*"; }
# Runs "$2..." every 0.1 s until it succeeds or $1 seconds passed.
wait_for() {
  local timeout=$1
  shift
  local end=$((SECONDS + timeout))
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}

# The environment of the installation test: a Chinese locale, no Mono or Gecko, no menu builder.
mkdir -p "$tmp/home"
unset WAYLAND_DISPLAY LC_ALL LC_CTYPE LC_MESSAGES LANGUAGE
export HOME=$tmp/home LANG=zh_CN.UTF-8 TZ=UTC WINEDEBUG=-all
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

# The display: Xvfb on a free display number, then trayer owning the tray selection.
: >"$tmp/display"
Xvfb -displayfd 3 -r -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
pids+=("$xvfb")
named() { [[ -s $tmp/display ]] || ! kill -0 "$xvfb" 2>/dev/null; }
wait_for 60 named || true
[[ -s $tmp/display ]] || fail "Xvfb gave no display: $(cat "$tmp/xvfb.log")"
export DISPLAY=":$(head -n1 "$tmp/display")"
tray_owned() {
  python3 - <<'EOF'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
d = x.XOpenDisplay(None)
sys.exit(0 if d and x.XGetSelectionOwner(d, x.XInternAtom(d, b"_NET_SYSTEM_TRAY_S0", 0)) else 1)
EOF
}
trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
  >"$tmp/trayer.log" 2>&1 &
trayer=$!
pids+=("$trayer")
wait_for 30 tray_owned || fail "trayer did not take the tray selection: $(cat "$tmp/trayer.log")"
log "display $DISPLAY with trayer"

started=$SECONDS
"$wine" wineboot --init </dev/null >"$tmp/wineboot.log" 2>&1 || fail "wineboot: $(cat "$tmp/wineboot.log")"
timeout 120 "$wineserver" -w || fail "wineboot did not end"
log "prefix made in $((SECONDS - started)) s"

# The unit tests that need a display; the variable makes a skip for want of one a failure.
cd "$build"
MRVQ_WIN_DISPLAY_TESTS=1 "$wine" ./mrvq_win_unit_tests.exe \
  --gtest_filter='Win32TrayTest.*:Win32HotKeysTest.*' >"$out/unit.log" 2>&1 ||
  { cat "$out/unit.log" >&2; fail "the tray's unit tests"; }
grep -q SKIPPED "$out/unit.log" && { cat "$out/unit.log" >&2; fail "a tray test skipped"; }
log "unit tests: $(grep -c '^\[       OK' "$out/unit.log") passed on the display"

# The probe, its lines in probe.log.
"$wine" ./mrvq_win_tray_probe.exe >"$out/probe.log" 2>"$tmp/probe.err" &
probe=$!
pids+=("$probe")
said() { grep -qx -- "$1" "$out/probe.log"; }
ready() { grep -q '^ready ' "$out/probe.log" || ! kill -0 "$probe" 2>/dev/null; }
wait_for 60 ready || true
read -r _ _ shown registered < <(grep '^ready ' "$out/probe.log") || fail "the probe did not start: $(cat "$tmp/probe.err")"
[[ $shown == 1 ]] || fail "Shell_NotifyIconW refused the icon"
[[ $registered == 1 ]] || fail "RegisterHotKey refused Ctrl+Alt+J"

# Wine's shell docks each icon into the notification area as a window of its own process.
docked_icon() {
  local w icon
  for w in $(xdotool search --pid "$trayer" 2>/dev/null); do
    icon=$(xwininfo -tree -id "$w" | awk 'index($0, "(\"explorer.exe\"") {print $1; exit}')
    if [[ -n $icon ]] && xwininfo -id "$icon" | grep -q IsViewable; then
      echo "$icon"
      return 0
    fi
  done
  return 1
}
icon_docked() { docked_icon >/dev/null; }
wait_for 30 icon_docked || fail "no icon docked in trayer: $(xwininfo -root -tree | grep -i explorer)"
icon=$(docked_icon)
read -r x y w h < <(xwininfo -id "$icon" |
  awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2}
       END {print x, y, w, h}')
colour=$(import -window root -crop "1x1+$((x + w / 2))+$((y + h / 2))" +repage -format '%[pixel:p{0,0}]' info:)
import -window root -crop "$((w + 8))x$((h + 8))+$((x - 4))+$((y - 4))" +repage "$out/icon.png"
[[ $colour == "srgb(255,0,0)" || $colour == red ]] || fail "the docked icon shows $colour, not the probe's red"
log "icon docked ($icon, ${w}x${h} at $x,$y), red at its centre"

# The program's pop-up menu on show now.
shown_menu() {
  local id
  for id in $(xdotool search --onlyvisible --class mrvq_win_tray_probe 2>/dev/null); do
    xwininfo -id "$id" | grep -q 'Override Redirect State: yes' && { echo "$id"; return 0; }
  done
  return 1
}
menu_shown() { shown_menu >/dev/null; }
menu_gone() { ! menu_shown; }

xdotool mousemove --window "$icon" $((w / 2)) $((h / 2)) click 3
wait_for 30 said "click 516" || fail "no WM_RBUTTONDOWN for a right click on the icon"
wait_for 30 menu_shown || fail "no menu after the right click"
menu=$(shown_menu)
import -window "$menu" "$out/menu.png"
xdotool key Down Down Return
wait_for 30 said "command 40006" || fail "the menu's second item was not reported"
wait_for 30 menu_gone || fail "the menu stayed"
log "right click, menu and its choice"

xdotool mousemove --window "$icon" $((w / 2)) $((h / 2)) click --repeat 2 --delay 80 1
wait_for 30 said "click 515" || fail "no WM_LBUTTONDBLCLK for a double click on the icon"
log "double click"

# Wine sees a key only when the X server gives it to one of Wine's windows (here the icon's,
# under the pointer); the hot key is then the system's, whichever Wine window has it.
xdotool key ctrl+alt+j
wait_for 30 said "hotkey 1224" || fail "no WM_HOTKEY for Ctrl+Alt+J"
log "hot key"

xdotool mousemove --window "$icon" $((w / 2)) $((h / 2)) click 3
wait_for 30 menu_shown || fail "no menu for the last item"
xdotool key Down Down Down Down Return
wait_for 30 said "command 40007" || fail "the menu's last item was not reported"
probe_ended() { ! kill -0 "$probe" 2>/dev/null; }
wait_for 30 probe_ended || fail "the probe did not end"
icon_gone() { ! icon_docked; }
wait_for 30 icon_gone || fail "the icon stayed in trayer after the program ended"
log "exit from the menu; the icon is gone"
log "passed"
