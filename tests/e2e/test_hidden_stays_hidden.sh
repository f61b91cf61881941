#!/usr/bin/env bash
# A launcher hidden to the tray stays hidden while the player uses the tray icon: the right click
# that opens the icon's menu brings neither the launcher nor its access page up, whether the menu
# is then dismissed or used; the menu's first item brings both back, the page on top.
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/launcher_windows.sh"
e2e_start
e2e_start_portal
e2e_start_tray
lw_write_ini 1

open_menu() { e2e_tray_menu "$icon"; }
menu_gone() { e2e_wait_gone "$1" 30 || e2e_fail "the menu stayed"; }
expect_hidden() {
  e2e_mapped "$launcher" && e2e_fail "$1: the launcher came up"
  e2e_mapped "$dialog" && e2e_fail "$1: the access page came up"
  return 0
}

e2e_run_app ns
launcher=$(lw_launcher) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
dialog=$(lw_dialog) || e2e_fail "the access page never showed"
icon=$(e2e_tray_icon) || e2e_fail "no icon docked in the tray"

# The desktop's close with "CloseType" 1 hides both to the tray.
e2e_close "$launcher"
lw_expect_mapped "$launcher" no "after the close request"
lw_expect_mapped "$dialog" no "after the close request"

# The menu, dismissed: by the time it has come and gone the window manager has long handled
# whatever the program asked of it when the menu opened.
menu=$(open_menu)
e2e_screenshot menu-while-hidden
expect_hidden "with the menu open"
xdotool key Escape
menu_gone "$menu"
expect_hidden "after the menu was dismissed"

# The menu again, its first item (隐藏/显示): both come back, the page on top.
menu=$(open_menu)
expect_hidden "with the menu open again"
xdotool key Down Return
menu_gone "$menu"
lw_expect_mapped "$launcher" yes "after 隐藏/显示(F10)"
lw_expect_mapped "$dialog" yes "after 隐藏/显示(F10)"
lw_expect_above "$dialog" "$launcher" "after 隐藏/显示(F10)"
lw_expect_page_drawn "$dialog" "after 隐藏/显示(F10)"

# Its last item (退出) ends the program.
menu=$(open_menu)
xdotool key Up Return
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end after 退出"
e2e_expect_eq "exit code" "$E2E_EXIT" "0"
e2e_log "ok"
