#!/usr/bin/env bash
# The road of a game on the real backend: the launcher shows the access page, the player enters
# as a guest and picks a server, the game window opens maximised (and, on a second game, at
# 1300 x 820) with the server in its caption while the launcher hides; F9 loads the game address
# again; choose server and close ask before leaving, Cancel keeps playing, OK returns to the
# launcher with the access page reloaded.
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/launcher_windows.sh"
e2e_start
e2e_start_portal
lw_write_ini 0

launcher_mapped() { e2e_mapped "$launcher"; }
# Picks server 12 on the access page and waits for the game window of the given size; the
# launcher hides.
open_game() {  # width height
  lw_open_game "$1" "$2"
  lw_expect_mapped "$launcher" no "while the game runs"
}
# The leave question was raised already; answers OK and waits for the launcher with its access
# page reloaded (it had $1 requests before).
leave_and_check() {
  e2e_answer "退出提示" Return
  e2e_wait_gone "$game" 30 || e2e_fail "the game window stayed"
  lw_wait_access_again "$launcher" "$1"
}

e2e_run_app ns
launcher=$(lw_launcher) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
lw_login_as_guest

# First game: maximised, as a first start has it, over the work area (the whole screen here).
open_game 1920 1080
e2e_expect_eq "maximised geometry" "$(e2e_geometry "$game")" "0 0 1920 1080"
e2e_wait_drawn 960 600 60 || e2e_fail "the game page was not drawn"
e2e_screenshot game-maximised
import -window root -crop 1920x40+0+0 "$E2E_ARTIFACTS/$E2E_NAME-caption.png"
e2e_log "caption $E2E_ARTIFACTS/$E2E_NAME-caption.png"

# The trial banner steps through its strip's frames in its box of the caption: each look of the
# box shows one frame (every opaque pixel of it exactly), and the looks change.
banner_strip=$(readlink -f "$(dirname "$0")/../../res/skin/128.png")
for i in $(seq 12); do
  import -window root -crop 136x22+1388+9 +repage -depth 8 "rgb:$E2E_TMP/banner-$i.rgb"
  sleep 0.1
done
frames=$(convert "$banner_strip" -depth 8 rgba:- | python3 -c '
import sys
strip = sys.stdin.buffer.read()
w, h = 136, 22
def matches(shot, k):
    for i in range(w * h):
        p = strip[(k * w * h + i) * 4:(k * w * h + i) * 4 + 4]
        if p[3] == 255 and shot[i * 3:i * 3 + 3] != p[:3]:
            return False
    return True
seen = []
for name in sys.argv[1:]:
    shot = open(name, "rb").read()
    seen.append(next((k for k in range(9) if matches(shot, k)), -1))
print(" ".join(map(str, seen)))
' "$E2E_TMP"/banner-{1..12}.rgb)
e2e_log "banner frames seen: $frames"
[[ " $frames " != *" -1 "* ]] || e2e_fail "the banner box showed something else than its frames: $frames"
(($(tr ' ' '\n' <<<"$frames" | sort -u | wc -l) >= 3)) || e2e_fail "the banner did not animate: $frames"

# F9 loads the game address again.
xdotool windowactivate --sync "$game" 2>/dev/null || true
before=$(e2e_count_requests /game/play/)
xdotool key F9
e2e_wait_requests /game/play/ 60 $((before + 1)) || e2e_fail "F9 did not load the game again"

# Choose server and close ask; Cancel keeps playing.
access=$(e2e_count_requests /game/s/wdAccess/)
e2e_click_at "$game" $((1920 - 278)) 20
e2e_answer "退出提示" Escape
e2e_click_at "$game" $((1920 - 20)) 20
e2e_answer "退出提示" Escape
e2e_never 1 "Cancel showed the launcher" launcher_mapped
e2e_mapped "$game" || e2e_fail "Cancel closed the game"
e2e_expect_eq "access page requests" "$(e2e_count_requests /game/s/wdAccess/)" "$access"

# The maximise button restores to 1300 x 820, centred above the taskbar's allowance.
e2e_click_at "$game" $((1920 - 48)) 20
restored() { [[ "$(e2e_geometry "$game")" == "310 111 1300 820" ]]; }
e2e_wait_for 30 restored || true
e2e_expect_eq "restored geometry" "$(e2e_geometry "$game")" "310 111 1300 820"

# Close, OK: back to the launcher with the access page reloaded.
e2e_click_at "$game" $((1300 - 20)) 20
leave_and_check "$access"

# Second game: the player left it restored, so it opens at 1300 x 820; choose server, OK.
open_game 1300 820
e2e_expect_eq "normal geometry" "$(e2e_geometry "$game")" "310 111 1300 820"
e2e_screenshot game-normal
access=$(e2e_count_requests /game/s/wdAccess/)
e2e_click_at "$game" $((1300 - 278)) 20
leave_and_check "$access"

# Third game, closed by the window manager: the same question, and OK returns to the launcher.
open_game 1300 820
access=$(e2e_count_requests /game/s/wdAccess/)
e2e_close "$game"
leave_and_check "$access"

e2e_close "$launcher"
e2e_wait_exit "$E2E_APP_PID" 20 || e2e_fail "the program did not end"
e2e_expect_eq "exit code" "$E2E_EXIT" "0"
e2e_log "ok"
