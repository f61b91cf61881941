# shellcheck shell=bash
# Helpers for the end-to-end tests of the launcher's windows, sourced after harness.sh: the
# launcher and its access page by what they look like, their map state, their stacking order as
# the window manager keeps it, and the portal's request log.

# The settings of a program that talks to the test portal, with "CloseType" $1.
lw_write_ini() {
  local host=${E2E_PORTAL#http://}
  printf '[mrvq]\r\nfilename=12345_678.exe\r\nstart=1\r\nCloseType=%s\r\nPortalHost=%s\r\nGameHost=%s\r\nPayHost=%s\r\nForumHost=%s\r\nServiceHost=%s\r\n' \
    "$1" "$host" "$host" "$host" "$host" "$host" >"$E2E_APP_DIR/static.ini"
}

# Prints the id of a mapped window of the program with size $1 x $2, waiting up to $3 s.
lw_window_of_size() {
  local id w h
  for _ in $(seq $(($3 * 10))); do
    for id in $(xdotool search --onlyvisible --pid "$E2E_APP_PID" 2>/dev/null); do
      read -r _ _ w h <<<"$(e2e_geometry "$id")"
      [[ "$w $h" == "$1 $2" ]] && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
# The launcher, and its access dialog (mapped once its page has loaded).
lw_launcher() { lw_window_of_size 1194 725 "${1:-30}"; }
lw_dialog() { lw_window_of_size 604 333 "${1:-30}"; }

lw_mapped() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# Waits up to 10 s for window $1 to be mapped ($2 = yes) or not (no); $3 says when.
lw_expect_mapped() {
  for _ in $(seq 100); do
    if lw_mapped "$1"; then [[ $2 == yes ]] && return 0; else [[ $2 == no ]] && return 0; fi
    sleep 0.1
  done
  e2e_fail "$3: window $1 is $([[ $2 == yes ]] && echo "not ")mapped"
}

# True when the window manager stacks window $1 above window $2 (both managed now).
lw_above() {
  local list a b
  list=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,/ /g')
  a=$(printf '0x%x' "$1")
  b=$(printf '0x%x' "$2")
  awk -v a="$a" -v b="$b" '{
      for (i = 1; i <= NF; i++) { if ($i == a) ia = i; if ($i == b) ib = i }
      exit !(ia && ib && ia > ib) }' <<<"$list"
}
# Waits up to 5 s for the access dialog $1 to be stacked above the launcher $2; $3 says when.
lw_expect_above() {
  for _ in $(seq 50); do lw_above "$1" "$2" && return 0; sleep 0.1; done
  e2e_screenshot "stacking"
  e2e_fail "$3: the access page is not above the launcher ($(xprop -root _NET_CLIENT_LIST_STACKING))"
}

# The portal's requests whose path starts with $1, one JSON object a line.
lw_requests() { curl -s "$E2E_PORTAL/__requests?path=$1" | sed 's/},{"seq"/}\n{"seq"/g'; }
# Waits up to $3 s until a request for path $1 matches the extended regular expression $2.
lw_wait_request() {
  for _ in $(seq $(($3 * 10))); do
    lw_requests "$1" | grep -Eq "$2" && return 0
    sleep 0.1
  done
  return 1
}

# Clicks the access page at ($2, $3) of its own area, as the player does: the pointer goes to that
# point of the screen, so the click lands in whatever window the desktop shows there.
lw_click_page() {
  local x y
  read -r x y _ _ <<<"$(e2e_geometry "$1")"
  xdotool mousemove $((x + $2 - 3)) $((y + $3)) sleep 0.1 mousemove $((x + $2)) $((y + $3)) \
    sleep 0.1 click 1
}

# The colour of the screen at ($1, $2), as ImageMagick names it ("srgb(0,0,0)").
lw_pixel() {
  import -window root -crop "1x1+$1+$2" +repage -format '%[pixel:p{0,0}]' info: 2>/dev/null
}
# Waits up to 10 s for the access dialog $1 to show its page on screen: a point of the page that
# is not the launcher's black browser area; $2 says when.
lw_expect_page_drawn() {
  local x y colour
  read -r x y _ _ <<<"$(e2e_geometry "$1")"
  for _ in $(seq 50); do
    colour=$(lw_pixel $((x + 117)) $((y + 64)))
    [[ -n "$colour" && "$colour" != "srgb(0,0,0)" && "$colour" != "black" ]] && return 0
    sleep 0.2
  done
  e2e_screenshot "no-page"
  e2e_fail "$2: no page on screen where the access page lies ($colour)"
}
