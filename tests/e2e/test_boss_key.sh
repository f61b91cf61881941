#!/usr/bin/env bash
# The boss-key dialog on the real backend. From the game's 老板键 button it shows the current key
# (F10); Escape, alone or with Ctrl, does nothing there (it never becomes the boss key); a key
# another client holds (Ctrl+F11) is refused with "注册热键失败" in a box whose caption reads
# whole, the dialog stays and
# F10 still works; once the key is free, Ctrl+F11 is taken: it then hides and shows the game
# while F10 no longer does, the caption's tooltip names it, and it is in static.ini after exit. A
# dialog open while the game window is closed goes with it.
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/launcher_windows.sh"
source "$(dirname "$0")/game_windows.sh"
e2e_start
e2e_start_portal
ini="$E2E_APP_DIR/static.ini"

# The message box titled $1 (a dialog-type window) on show now.
message_box_now() {
  local id
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE | grep -q DIALOG && { echo "$id"; return 0; }
  done
  return 1
}
# The same, waiting up to 30 s.
message_box() { e2e_wait_for 30 message_box_now "$1"; }
dialog_has_keyboard() { [[ "$(xdotool getactivewindow 2>/dev/null)" == "$dialog" ]]; }
open_dialog() {
  e2e_click_at "$game" $((1920 - 128)) 20
  dialog=$(e2e_wait_window 老板键 30) || e2e_fail "no boss-key dialog"
  # It takes the keyboard as it comes up.
  e2e_wait_for 30 dialog_has_keyboard || e2e_fail "the boss-key dialog did not take the keyboard"
}
expect_map() { lw_expect_mapped "$1" "$2" "$3"; }
# The field (134, 72, 225, 94 in the dialog) inside its border, from the screen, as
# $E2E_ARTIFACTS/<test>-<name $1>.png.
field_shot() {
  local x y
  read -r x y _ _ <<<"$(e2e_geometry "$dialog")"
  import -window root -crop "89x20+$((x + 135))+$((y + 73))" +repage \
    "$E2E_ARTIFACTS/$E2E_NAME-$1.png" 2>/dev/null
}
# The field's font: Arial 13 px, or the desktop's sans-serif face where Arial is missing.
field_font="Sans 13px"
fc-list : family | tr ',' '\n' | grep -qx Arial && field_font="Arial 13px"
# The field shows the text $1 (kept as <name $2>): from its first glyph to the caret one pixel
# after the text, its ink is as wide as the advance of $1 in the field's font, give or take the
# first glyph's bearing. Looked at again until it does, for up to 30 s.
field_reads() {
  field_shot "$2"
  field_ink=$(e2e_ink_width "$E2E_ARTIFACTS/$E2E_NAME-$2.png" dark 1000)
  ((field_ink + 2 >= field_expected && field_ink <= field_expected + 4))
}
expect_field_shows() {
  field_expected=$(e2e_text_advance "$1" "$field_font")
  e2e_wait_for 30 field_reads "$1" "$2" ||
    e2e_fail "$2: the field does not show '$1' (${field_ink} px of ink, '$1' is ${field_expected} px)"
  e2e_log "$2: the field shows '$1' (${field_ink} px of ink, text ${field_expected} px)"
}
# The field looks now exactly as it did in the screenshot <name $1>.
field_as_in() {
  field_shot field-now
  [[ "$(compare -metric AE "$E2E_ARTIFACTS/$E2E_NAME-$1.png" "$E2E_ARTIFACTS/$E2E_NAME-field-now.png" \
    null: 2>&1)" == 0 ]]
}

gw_enter_game_as_guest 2

open_dialog
e2e_expect_eq "dialog size" "$(e2e_geometry "$dialog" | cut -d' ' -f3,4)" "355 169"
expect_field_shows F10 field-f10
# Escape, alone or with Ctrl, neither closes the dialog nor reaches the field. Shift held after
# them shows in the field once they have been taken; let go of, the field shows F10 as before.
xdotool key Escape ctrl+Escape keydown shift
expect_field_shows "Shift + " field-shift
xdotool keyup shift
e2e_wait_for 30 field_as_in field-f10 || e2e_fail "Escape changed the boss key in the field"
e2e_mapped "$dialog" || e2e_fail "Escape closed the boss-key dialog"
# Enter and Tab are keys like any other.
xdotool key Return
expect_field_shows Enter field-enter
xdotool key Tab
expect_field_shows Tab field-tab
e2e_key ctrl+F11
expect_field_shows "Ctrl + F11" field-ctrl-f11

# Meanwhile another client takes Ctrl+F11 (X's Control mask is 4): OK is refused.
"$E2E_GRAB_KEY" hold F11 4 >"$E2E_TMP/grab.out" 2>&1 &
grabber=$!
E2E_PIDS+=("$grabber")
e2e_wait_for 30 grep -q grabbed "$E2E_TMP/grab.out" || e2e_fail "the helper could not grab Ctrl+F11"
e2e_click_at "$dialog" 269 83
box=$(message_box FerrinAurvane) || e2e_fail "no refusal shown"
e2e_expect_caption_whole "$box" FerrinAurvane refused-title
e2e_focus "$box"
xdotool key Return
e2e_wait_gone "$box" 30 || e2e_fail "the refusal stayed"
e2e_mapped "$dialog" || e2e_fail "the dialog closed after the refusal"
# The old key still works: F10 hides the game (the dialog with it) and brings it back.
e2e_key F10
expect_map "$game" no "F10 after the refusal"
e2e_key F10
expect_map "$game" yes "F10 again after the refusal"

# The key is free again: OK takes it.
kill "$grabber"
wait "$grabber" 2>/dev/null || true
e2e_mapped "$dialog" || dialog=$(e2e_wait_window 老板键 30) || e2e_fail "the dialog is gone"
e2e_click_at "$dialog" 269 83
e2e_wait_gone "$dialog" 30 || e2e_fail "OK did not close the dialog"
message_box_now FerrinAurvane >/dev/null && e2e_fail "the free key was refused too"

# F10 no longer hides the game; Ctrl+F11 hides and shows it.
e2e_focus "$game"
e2e_key F10
# A negative check: the game window must stay on show for 2 s after F10.
e2e_never 2 "F10 still hides the game" e2e_unmapped "$game"
e2e_key ctrl+F11
expect_map "$game" no "Ctrl+F11"
e2e_key ctrl+F11
expect_map "$game" yes "Ctrl+F11 again"
# The tooltip of the 老板键 button names the new key.
read -r gx gy _ _ <<<"$(e2e_geometry "$game")"
xdotool mousemove $((gx + 1920 - 131)) $((gy + 20)) sleep 0.1 mousemove $((gx + 1920 - 128)) $((gy + 20))
tooltip_now() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$E2E_APP_PID" 2>/dev/null); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q TOOLTIP && { echo "$id"; return 0; }
  done
  return 1
}
tooltip=$(e2e_wait_for 30 tooltip_now) || e2e_fail "no tooltip over the 老板键 button"
# It reads "Ctrl + F11": light text of the toolkit's default font (Sans 10) on the tooltip's
# dark ground, as wide as that text.
read -r tx ty tw th <<<"$(e2e_geometry "$tooltip")"
import -window root -crop "${tw}x${th}+$tx+$ty" +repage "$E2E_ARTIFACTS/$E2E_NAME-tooltip.png" 2>/dev/null
ink=$(e2e_ink_width "$E2E_ARTIFACTS/$E2E_NAME-tooltip.png" light 1000)
expected=$(e2e_text_ink_width "Ctrl + F11" "Sans 10" light)
((ink + 3 >= expected && ink <= expected + 3)) ||
  e2e_fail "the tooltip does not read 'Ctrl + F11' (${ink} px of text, the text is ${expected} px)"
e2e_log "the tooltip reads 'Ctrl + F11' (${ink} px of text, ${expected} px)"

# A dialog open while the window manager closes the game window goes with it.
open_dialog
e2e_close "$game"
box=$(message_box 退出提示) || e2e_fail "no leave question"
e2e_focus "$box"
xdotool key Return
lw_expect_mapped "$launcher" yes "after the game"
e2e_wait_gone "$dialog" 30 || e2e_fail "the dialog outlived the game window"
kill -0 "$E2E_APP_PID" 2>/dev/null || e2e_fail "the program ended: $(cat "$E2E_TMP/app.log")"
# The launcher is back drawn: its emblem (top left of the skin) is on screen.
read -r lx ly _ _ <<<"$(e2e_geometry "$launcher")"
e2e_wait_drawn $((lx + 260)) $((ly + 200)) 30 || e2e_fail "the launcher is not drawn after the game"
e2e_screenshot after-game-closed

e2e_close "$launcher"
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end"
e2e_expect_eq "exit code" "$E2E_EXIT" "0"
e2e_expect_eq "hotkey" "$(e2e_ini "$ini" hotkey | tr -d '\r')" "131194"
e2e_expect_eq "hotName" "$(e2e_ini "$ini" hotName | tr -d '\r')" "Ctrl + F11"
e2e_log "ok"
