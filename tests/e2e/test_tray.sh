#!/usr/bin/env bash
# The tray icon docks in an XEmbed notification area. Its right-click menu hides and shows the
# launcher and, even when closing only hides to the tray, ends the program without a question; it
# reads as the toolkit draws a menu of the four texts "隐藏/显示(F10)", "清除缓存", "设置" and "退出"; a
# double click on the icon brings the launcher back; the boss key F10 hides and shows it, also
# with NumLock on. A boss key that another client holds already is passed over at start-up
# without a message, and nothing of it stays grabbed.
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/launcher_windows.sh"
e2e_start
e2e_start_tray

# The tray icon's own window carries the program's title too: the launcher is the big one.
expect_launcher() { lw_expect_mapped "$launcher" "$1" "$2"; }
open_menu() { e2e_tray_menu "$icon"; }

ini="$E2E_APP_DIR/static.ini"
printf '[mrvq]\r\nCloseType=1\r\n' >"$ini"
e2e_run_app ns
launcher=$(lw_launcher) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
icon=$(e2e_tray_icon) || e2e_fail "no icon docked in the tray"
e2e_log "launcher $launcher, tray icon $icon"

# The screen's pixels under window $1, as the image file $2.
window_shot() {
  local x y w h
  read -r x y w h < <(e2e_geometry "$1")
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$2" 2>/dev/null
}
# The number of pixels in which images $1 and $2 differ ("" when their sizes differ).
pixels_apart() { compare -metric AE "$1" "$2" null: 2>&1 | grep -E '^[0-9]+$' || true; }
# Draws, as image $1, a menu of the texts $2... the way the toolkit draws one on this display, at a
# place away from the pointer.
reference_menu() {
  local png=$1 out="$E2E_TMP/reference.out" pid id
  shift
  : >"$out"
  /usr/bin/python3 "$(dirname "$0")/menu_reference.py" 400 300 "$@" >"$out" 2>>"$E2E_TMP/reference.err" &
  pid=$!
  E2E_PIDS+=("$pid")
  e2e_wait_for 30 grep -q '^shown ' "$out" || e2e_fail "no reference menu: $(cat "$E2E_TMP/reference.err")"
  id=$(awk '/^shown / {print $2}' "$out")
  # Drawn once is not yet all: the same image twice running is.
  window_shot "$id" "$E2E_TMP/before.png"
  shot_settled() {
    window_shot "$id" "$png"
    [[ "$(pixels_apart "$png" "$E2E_TMP/before.png")" == 0 ]] || { cp "$png" "$E2E_TMP/before.png"; return 1; }
  }
  e2e_wait_for 30 shot_settled || e2e_fail "the reference menu did not settle"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  e2e_wait_gone "$id" 30 || e2e_fail "the reference menu stayed"
}

# The first item hides the launcher; a double click on the icon shows it again. The menu shows its
# four texts: what is on the screen is what the toolkit draws for them, and not what it draws for
# a menu that differs from them in one character.
xdotool mousemove 1900 1060
expected="$E2E_ARTIFACTS/$E2E_NAME-menu-expected.png"
reference_menu "$expected" "隐藏/显示(F10)" "清除缓存" "设置" "退出"
reference_menu "$E2E_TMP/other.png" "隐藏/显示(F11)" "清除缓存" "设置" "退出"
apart=$(pixels_apart "$expected" "$E2E_TMP/other.png")
[[ -n "$apart" && "$apart" != 0 ]] || e2e_fail "a menu with another text looks the same (${apart:-sizes differ}): the check could not tell"
# Waits until the menu $1 on show reads as the expected one; keeps what it showed as artifact $2.
expect_menu_texts() {
  local shown="$E2E_ARTIFACTS/$E2E_NAME-$2.png"
  menu_as_expected() {
    window_shot "$1" "$shown"
    [[ "$(pixels_apart "$shown" "$expected")" == 0 ]]
  }
  # The pointer off the menu, so that no item is lit.
  xdotool mousemove 1900 1060
  if ! e2e_wait_for 20 menu_as_expected "$1"; then
    compare "$shown" "$expected" "$E2E_ARTIFACTS/$E2E_NAME-$2-diff.png" 2>/dev/null || true
    e2e_fail "the tray menu differs from a menu of its four texts in $(pixels_apart "$shown" "$expected") pixels (size $(identify -format %wx%h "$shown") against $(identify -format %wx%h "$expected"); see $shown)"
  fi
  e2e_log "$2: the tray menu reads 隐藏/显示(F10), 清除缓存, 设置, 退出"
}
menu=$(open_menu)
expect_menu_texts "$menu" menu
xdotool key Down Return
expect_launcher no "after 隐藏/显示(F10)"
menu_destroyed() { ! xwininfo -id "$menu" >/dev/null 2>&1; }
e2e_wait_for 30 menu_destroyed || e2e_fail "the menu window outlived the menu"
xdotool mousemove --window "$icon" 10 10 click --repeat 2 --delay 80 1
expect_launcher yes "after a double click on the icon"

# The boss key, also while NumLock is on.
e2e_key F10
expect_launcher no "after F10"
e2e_key F10
expect_launcher yes "after F10 again"
xdotool key Num_Lock F10
expect_launcher no "after F10 with NumLock"
xdotool key F10 Num_Lock
expect_launcher yes "after F10 again with NumLock"

# "退出", the last of the four items, chosen with the mouse: the program ends at once although
# closing is set to hide it to the tray.
menu=$(open_menu)
expect_menu_texts "$menu" menu-exit
read -r mx my mw mh < <(e2e_geometry "$menu")
xdotool mousemove $((mx + mw / 2)) $((my + mh * 7 / 8)) click 1
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end after 退出"
e2e_expect_eq "exit code" "$E2E_EXIT" "0"
e2e_expect_eq "CloseType" "$(e2e_ini "$ini" CloseType | tr -d '\r')" "1"

# Another client holds F10: the program starts as usual and shows nothing else.
printf '[mrvq]\r\nCloseType=2\r\n' >"$ini"
"$E2E_GRAB_KEY" hold F10 >"$E2E_TMP/grab.out" 2>&1 &
E2E_PIDS+=($!)
e2e_wait_for 30 grep -q grabbed "$E2E_TMP/grab.out" || e2e_fail "the helper could not grab F10"
e2e_run_app ns
launcher=$(lw_launcher) || e2e_fail "no launcher with F10 taken: $(cat "$E2E_TMP/app.log")"
# A message box would come with the launcher's creation, which is over once it is mapped. A
# negative check: none may show within 1 s.
dialog_shown() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$E2E_APP_PID" 2>/dev/null); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE | grep -q DIALOG && return 0
  done
  return 1
}
e2e_never 1 "a dialog was shown" dialog_shown
kill -0 "$E2E_APP_PID" 2>/dev/null || e2e_fail "the program ended: $(cat "$E2E_TMP/app.log")"
# The refused registration left none of its lock-key variants grabbed.
for state in 16 2 18; do
  e2e_expect_eq "F10 with state $state" "$("$E2E_GRAB_KEY" try F10 "$state")" "grabbed"
done
e2e_close "$launcher"
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end after the close request"
e2e_expect_eq "exit code" "$E2E_EXIT" "0"
e2e_log "ok"
