#!/usr/bin/env bash
# A game gives back the X shared memory its drawing took once the player has left it: the
# user-interface process uploads its windows' pictures to the X server through shared memory,
# and a game window maximised over the whole screen sends pictures of 1920 x 1080 x 4 bytes
# (8 MB) each. Back at the access page, the process holds at most what it held before the game
# plus half of one such picture (4 MB). The leave question shows over the game window on the
# way out, so what it draws is part of the round.
source "$(dirname "$0")/harness.sh" "$@"
source "$(dirname "$0")/launcher_windows.sh"
source "$(dirname "$0")/game_windows.sh"
e2e_start
e2e_start_portal
lw_write_ini 0

# Resident kB of the System V shared memory the program's process has attached (the drawing
# library's upload pools).
shared_kb() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / {s = ($6 ~ /^\/SYSV/)} s && /^Rss:/ {k += $2} END {print k + 0}' \
    /proc/"$E2E_APP_PID"/smaps
}
# Settled: the figure has moved by less than 256 kB for three seconds (up to 60 s); prints it.
# It is read every 0.1 s, so a change shows at once and restarts the three seconds.
settled_kb() {
  local a b since=$SECONDS deadline=$((SECONDS + 60))
  a=$(shared_kb)
  b=$a
  while ((SECONDS < deadline && SECONDS - since < 3)); do
    sleep 0.1
    b=$(shared_kb)
    if ((b - a >= 256 || a - b >= 256)); then
      a=$b
      since=$SECONDS
    fi
  done
  echo "$b"
}

e2e_run_app ns
launcher=$(lw_launcher) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
lw_login_as_guest
before=$(settled_kb)
e2e_log "X shared memory before the game: $before kB"

lw_open_game 1920 1080
gw_wait_caption
e2e_wait_drawn 960 600 60 || e2e_fail "the game page was not drawn"
e2e_log "X shared memory with the game on show: $(shared_kb) kB"
gw_leave_game 20

# Back at the access page, reloaded and drawn again: what the process holds once its drawing
# has settled.
after=$(settled_kb)
bound=$((before + 4096))
((after <= bound)) ||
  e2e_fail "X shared memory after the game: $after kB, more than $bound kB (before: $before kB)"
e2e_log "X shared memory after the game: $after kB (at most $bound kB)"

e2e_close "$launcher"
e2e_wait_exit "$E2E_APP_PID" 30 || e2e_fail "the program did not end"
e2e_log "ok"
