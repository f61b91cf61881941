#!/usr/bin/env bash
# The boss key on a Wayland desktop, through the desktop portal's global shortcuts: the real
# portal front end on the test's bus, our test back end behind it, the program told its session
# is a Wayland one. The stored key (F10) reaches the portal in its notation with the
# description 老板键; each press the desktop reports (Activated, then Deactivated on release)
# hides or shows the game window once. A key chosen in the boss-key dialog is bound again, and
# the name the desktop gives it is what the settings keep; a bind the desktop refuses shows
# "注册热键失败" and leaves the old key working without asking the desktop again. The session
# is closed when the program ends.
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/launcher_windows.sh"
source "$(dirname "$0")/game_windows.sh"
source "$(dirname "$0")/desktop_portal.sh"
e2e_start
e2e_start_portal
dp_start shortcuts
ini="$E2E_APP_DIR/static.ini"
shortcut=hotkey-1224

message_box_now() {
  local id
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE | grep -q DIALOG && { echo "$id"; return 0; }
  done
  return 1
}
dialog_has_keyboard() { [[ "$(xdotool getactivewindow 2>/dev/null)" == "$dialog" ]]; }
open_dialog() {
  e2e_click_at "$game" $((1920 - 128)) 20
  dialog=$(e2e_wait_window 老板键 30) || e2e_fail "no boss-key dialog"
  e2e_wait_for 30 dialog_has_keyboard || e2e_fail "the boss-key dialog did not take the keyboard"
}
# One press of the boss key on the desktop, whatever has the keyboard; the game window then is
# on show ($1 = yes) or not, and stays so (a second toggle on the release would undo it).
press_expect() {
  dp_control Press "$shortcut"
  lw_expect_mapped "$game" "$1" "$2"
  if [[ $1 == yes ]]; then
    e2e_never 1 "$2: a second toggle hid the game" e2e_unmapped "$game"
  else
    e2e_never 1 "$2: a second toggle showed the game" e2e_mapped "$game"
  fi
}

gw_enter_game_as_guest 2

# The stored F10 reached the portal: one shortcut, in the portal's notation, described.
dp_wait_recorded "^bound .* $shortcut F10\$" 60 || e2e_fail "F10 was not bound: $(cat "$DP_RECORD")"
dp_recorded "^bind .* $shortcut F10 老板键\$" || e2e_fail "the bind lacks its description: $(cat "$DP_RECORD")"
dp_recorded "^session '' " || e2e_fail "no session: $(cat "$DP_RECORD")"
# Another program has the keyboard: the desktop's press still reaches the program.
xdotool mousemove 5 1075
press_expect no "first press"
press_expect yes "second press"
# The desktop serves the key now and the program has let go of its X11 grab: a press that also
# reaches the program's own window toggles nothing more.
e2e_key F10
e2e_never 1 "the X11 grab toggled a key the desktop serves" e2e_unmapped "$game"

# A new key from the dialog is asked of the desktop; its name for it becomes the key's name.
open_dialog
e2e_key ctrl+F11
e2e_click_at "$dialog" 269 83
dp_wait_recorded "^bound .* $shortcut CTRL\\+F11\$" 30 || e2e_fail "Ctrl+F11 was not bound: $(cat "$DP_RECORD")"
e2e_wait_gone "$dialog" 30 || e2e_fail "the dialog stayed after the desktop bound the key"
message_box_now FerrinAurvane >/dev/null && e2e_fail "the bound key was refused"
press_expect no "press of the new key"
press_expect yes "press of the new key again"

# The desktop refuses the next one (the player cancels its confirmation): the refusal shows, the
# dialog stays, and the key bound before still works.
dp_control Refuse true
open_dialog
e2e_key ctrl+F12
binds=$(dp_count '^bind ')
e2e_click_at "$dialog" 269 83
dp_wait_recorded "^bind .* $shortcut CTRL\\+F12 " 30 || e2e_fail "Ctrl+F12 was not asked: $(cat "$DP_RECORD")"
dp_recorded '^refused ' || e2e_fail "the back end did not refuse"
box=$(e2e_wait_for 30 message_box_now FerrinAurvane) || e2e_fail "no refusal shown"
e2e_focus "$box"
xdotool key Return
e2e_wait_gone "$box" 30 || e2e_fail "the refusal stayed"
e2e_mapped "$dialog" || e2e_fail "the dialog closed after the refusal"
# Taking the old key back asked the desktop nothing more.
e2e_expect_eq "binds after the refusal" "$(dp_count '^bind ')" "$((binds + 1))"
dp_control Refuse false
press_expect no "press of the old key after the refusal"
press_expect yes "press of the old key after the refusal, again"

# Closing the game (the dialog with it), then the launcher.
e2e_mapped "$dialog" || dialog=$(e2e_wait_window 老板键 30) || e2e_fail "the dialog is gone"
e2e_close "$game"
box=$(e2e_wait_for 30 message_box_now 退出提示) || e2e_fail "no leave question"
e2e_focus "$box"
xdotool key Return
lw_expect_mapped "$launcher" yes "after the game"
e2e_close "$launcher"
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end"
e2e_expect_eq "exit code" "$E2E_EXIT" "0"
e2e_expect_eq "hotkey" "$(e2e_ini "$ini" hotkey | tr -d '\r')" "131194"
e2e_expect_eq "hotName" "$(e2e_ini "$ini" hotName | tr -d '\r')" "CTRL+F11"
dp_wait_recorded '^closed ' 30 || e2e_fail "the portal's session was not closed: $(cat "$DP_RECORD")"
e2e_log "ok"
