# End-to-end harness, sourced by the test scripts: a private X server (Xvfb, 1920 x 1080), a
# small window manager (openbox) and a private D-Bus session, a temporary home for the program,
# helpers to find windows, read their geometry, take screenshots and close them. Everything it
# starts is stopped when the script exits.
#
# A test script does:
#   source "$(dirname "$0")/harness.sh" "$@"   # $1 is the program to test
#   e2e_start
#   ...
set -euo pipefail
[[ -n "${E2E_TRACE:-}" ]] && set -x

# Run the whole script inside its own D-Bus session, on a bus that starts no service on demand
# (or the one E2E_DBUS_CONFIG names): the test's programs see only what the test started. On a
# loaded machine an accessibility bus started on demand has been seen to answer so late that the
# engine's blocking calls for its address held a page back, undrawn, for a minute.
if [[ -z "${E2E_IN_DBUS:-}" ]]; then
  E2E_IN_DBUS=1 exec dbus-run-session \
    --config-file="${E2E_DBUS_CONFIG:-$(readlink -f "$(dirname "${BASH_SOURCE[0]}")")/session-without-services.conf}" \
    -- bash "$0" "$@"
fi

E2E_PROGRAM=$(readlink -f "$1")
E2E_NAME=$(basename "$0" .sh)
E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/mrvq-e2e.XXXXXX")
E2E_ARTIFACTS=${E2E_ARTIFACTS:-$(dirname "$E2E_PROGRAM")/e2e-artifacts}
mkdir -p "$E2E_ARTIFACTS"
E2E_PIDS=()

e2e_log() { printf '[%s] %s\n' "$E2E_NAME" "$*" >&2; }
# A script that walks through named steps sets E2E_STEP to the current one; a failure names it.
e2e_fail() {
  e2e_log "FAIL${E2E_STEP:+ at the step $E2E_STEP}: $*"
  e2e_screenshot "failure" || true
  exit 1
}

# The error output of our own programs that the run looks through for GLib's and GTK's critical
# warnings, the program's own first. A test that starts another program of ours adds its error
# file.
E2E_PROGRAM_LOGS=("$E2E_TMP/app.log")

# A critical warning of GLib, GTK, GDK, WebKit... from one of our processes in those files fails
# the run, even a run whose checks all passed: each is a library call out of order. The engine's
# own page processes write to the same file; theirs ("(WebKitWebProcess:PID)") are the engine's
# and are left out. Prints the lines found.
e2e_toolkit_complaints() {
  local log
  for log in "${E2E_PROGRAM_LOGS[@]}"; do
    [[ -s "$log" ]] || continue
    grep -E -- 'CRITICAL \*\*' "$log" | grep -v '^(WebKit[A-Za-z]*Process:' |
      sed "s|^|$(basename "$log"): |" || true
  done
}

e2e_cleanup() {
  local rc=$? pid complaints log
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${E2E_PIDS[i]}
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${E2E_PIDS[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  # The program's output stays beside the screenshots, for a look after a failure.
  for log in "${E2E_PROGRAM_LOGS[@]}"; do
    [[ -e "$log" ]] && cp "$log" "$E2E_ARTIFACTS/$E2E_NAME-$(basename "$log")"
  done
  complaints=$(e2e_toolkit_complaints)
  if [[ -n "$complaints" ]]; then
    e2e_log "FAIL: the toolkit complained while the program ran:"
    printf '%s\n' "$complaints" >&2
    rc=1
  fi
  rm -rf "$E2E_TMP"
  exit "$rc"
}
trap e2e_cleanup EXIT

# Deadlines are generous: on a loaded machine a test may take longer, never fail for it.

# Checks "$@" (from $2 on) again and again until it succeeds, for up to $1 s.
e2e_wait_for() {
  local end=$((${EPOCHREALTIME/./} + $1 * 1000000))
  shift
  while :; do
    "$@" && return 0
    ((${EPOCHREALTIME/./} < end)) || return 1
    sleep 0.1
  done
}

# Starts Xvfb on a free display and waits until it answers; sets DISPLAY and E2E_X_PID. Fails
# when the server ends on its way up.
e2e_start_x() {
  local fdfile="$E2E_TMP/display"
  : >"$fdfile"
  # No autorepeat (-r): a tap the tests type stays one press even when a busy machine holds the
  # server back past the repeat delay between its press and its release (a repeated boss key
  # hides and shows the window again).
  Xvfb -displayfd 3 -r -screen 0 1920x1080x24 -nolisten tcp 3>"$fdfile" >"$E2E_TMP/xvfb.log" 2>&1 &
  E2E_X_PID=$!
  E2E_PIDS+=("$E2E_X_PID")
  x_named() { [[ -s "$fdfile" ]] || ! kill -0 "$E2E_X_PID" 2>/dev/null; }
  e2e_wait_for 60 x_named || true
  [[ -s "$fdfile" ]] || return 1
  export DISPLAY=":$(head -n1 "$fdfile")"
  x_answers() { xprop -root -len 0 >/dev/null 2>&1 || ! kill -0 "$E2E_X_PID" 2>/dev/null; }
  e2e_wait_for 60 x_answers || true
  kill -0 "$E2E_X_PID" 2>/dev/null && xprop -root -len 0 >/dev/null 2>&1
}

# Starts openbox and waits until it manages the display; fails when it ends on its way up.
e2e_start_wm() {
  openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
  E2E_WM_PID=$!
  E2E_PIDS+=("$E2E_WM_PID")
  wm_managing() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  wm_up() { wm_managing || ! kill -0 "$E2E_WM_PID" 2>/dev/null; }
  e2e_wait_for 60 wm_up || true
  wm_managing
}

# Starts Xvfb on a free display, then openbox, and waits for both. On a busy machine a server
# has been seen to end on its way up, leaving openbox unable to open its display; then both start
# again, on another display.
e2e_start() {
  local attempt
  for attempt in 1 2 3; do
    e2e_start_x && e2e_start_wm && break
    e2e_log "attempt $attempt: no display with a window manager (${DISPLAY:-none}): Xvfb: $(cat "$E2E_TMP/xvfb.log"); openbox: $(cat "$E2E_TMP/openbox.log" 2>/dev/null)"
    kill "${E2E_WM_PID:-}" "$E2E_X_PID" 2>/dev/null || true
    ((attempt < 3)) || e2e_fail "no display with a window manager"
  done
  e2e_log "display $DISPLAY"
  # The empty desktop's colour, before any window covers it.
  E2E_DESKTOP_COLOUR=$(e2e_pixel 0 0)

  # The program's own folder and a fresh home for it.
  E2E_APP_DIR="$E2E_TMP/app"
  mkdir -p "$E2E_APP_DIR" "$E2E_TMP/home"
  cp "$E2E_PROGRAM" "$E2E_APP_DIR/"
  export HOME="$E2E_TMP/home"
  unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR
  # No accessibility bus in the test session: starting one on a loaded machine can stall GTK's
  # start for up to two minutes, and nothing here reads it.
  export NO_AT_BRIDGE=1
}

# Starts the program copy with the given arguments; sets E2E_APP_PID.
e2e_run_app() {
  (cd "$E2E_APP_DIR" && exec "./$(basename "$E2E_PROGRAM")" "$@") >"$E2E_TMP/app.log" 2>&1 &
  E2E_APP_PID=$!
  E2E_PIDS+=("$E2E_APP_PID")
}

# Prints the id of the first visible window whose title is exactly $1, waiting up to $2 s
# (default 30).
e2e_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 | grep .; }
e2e_wait_window() { e2e_wait_for "${2:-30}" e2e_window "$1"; }

# True when a visible window with title $1 exists now.
# A search fails as a whole when another window goes away while it runs (an X error), so a miss
# is looked at again before it counts.
e2e_has_window() {
  local _
  for _ in 1 2 3; do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# Prints "x y width height" of window $1 in screen coordinates.
e2e_geometry() {
  xwininfo -id "$1" | awk '
    /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}

# Screenshots of a crop taken one after another from the moment a panel maps, for about $2 s:
# none may hold a black panel area (more than half of the crop pure black), whether the screen
# still shows what lies below the panel or already the panel's page. Each is kept as
# $E2E_ARTIFACTS/<test>-<name>-<n>.png.
# The share (percent) of pure black pixels in the screenshot file $1.
e2e_black_share() {
  convert "$1" -colorspace gray -threshold 1% -negate -format '%[fx:int(100*mean)]' info: 2>/dev/null
}
# Waits up to $2 s until at most half of the screen's crop $1 is pure black: what lies under a
# panel is drawn, so a black screenshot there later can only be the panel's own.
e2e_wait_not_black() {
  local end=$((SECONDS + $2))
  while ((SECONDS < end)); do
    import -window root -crop "$1" "$E2E_TMP/under.png" 2>/dev/null
    (($(e2e_black_share "$E2E_TMP/under.png") <= 50)) && return 0
    sleep 0.2
  done
  return 1
}
e2e_expect_no_black_frame() {  # crop, seconds, name
  local n=0 deadline=$((SECONDS + $2)) share
  while ((SECONDS < deadline || n < 3)); do
    n=$((n + 1))
    import -window root -crop "$1" "$E2E_TMP/frame.png" 2>/dev/null
    share=$(e2e_black_share "$E2E_TMP/frame.png")
    cp "$E2E_TMP/frame.png" "$E2E_ARTIFACTS/$E2E_NAME-$3-$n.png"
    ((share <= 50)) || e2e_fail "$3: screenshot $n right after the panel mapped is ${share}% black"
  done
  e2e_log "$3: $n screenshots from the panel's mapping on, none black"
}

# Saves a screenshot of the whole screen as $E2E_ARTIFACTS/<test>-<name>.png.
e2e_screenshot() {
  local file="$E2E_ARTIFACTS/$E2E_NAME-$1.png"
  import -window root "$file" 2>/dev/null && e2e_log "screenshot $file"
}

# Asks window $1 to close, as the window manager's close button does.
e2e_close() { wmctrl -i -c "$1"; }

# Waits up to $2 s for the program (a child of this shell) to end and sets E2E_EXIT to its exit
# code; not in a subshell, since only this shell can collect it.
e2e_wait_exit() {
  local pid=$1 timeout=${2:-20}
  for _ in $(seq $((timeout * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      E2E_EXIT=0
      wait "$pid" || E2E_EXIT=$?
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# True while a process runs the program file $1 (a full path).
e2e_runs_from() {
  local exe
  for exe in /proc/[0-9]*/exe; do
    [[ "$(readlink "$exe" 2>/dev/null)" == "$1" ]] && return 0
  done
  return 1
}

# Reads key $2 of section [mrvq] of the ini file $1.
e2e_ini() { awk -F= -v key="$2" '$1 == key {print substr($0, length(key) + 2); exit}' "$1"; }

e2e_expect_eq() {
  [[ "$2" == "$3" ]] || e2e_fail "$1: expected '$3', got '$2'"
}

# Starts the demo portal (tools/portal) on a free loopback port; sets E2E_PORTAL to its base
# address (http://127.0.0.1:PORT). Arguments go to the portal (for instance --pages DIR).
e2e_start_portal() {
  local portal="${E2E_PORTAL_PROGRAM:-$(dirname "$E2E_PROGRAM")/tools/portal/portal}"
  [[ -x "$portal" ]] || e2e_fail "no portal program at $portal"
  # The files exist before the portal runs: the background process opens them only when it is
  # scheduled, which on a loaded machine may be after the first look.
  : >"$E2E_TMP/portal.out"
  : >"$E2E_TMP/portal.err"
  "$portal" --port 0 "$@" >"$E2E_TMP/portal.out" 2>"$E2E_TMP/portal.err" &
  E2E_PIDS+=($!)
  for _ in $(seq 600); do
    E2E_PORTAL=$(sed -n 's/^portal listening on \(http:[^ ]*\).*/\1/p' "$E2E_TMP/portal.out")
    [[ -n "$E2E_PORTAL" ]] && return 0
    sleep 0.05
  done
  e2e_fail "the portal did not start: $(cat "$E2E_TMP/portal.err")"
}

# The demo portal's pages in the source tree.
E2E_PAGES="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tools/portal/pages" && pwd)"

# Prints the portal's recorded requests whose path starts with $1, one JSON object a line.
e2e_requests() { curl -s "$E2E_PORTAL/__requests?path=$1" | sed 's/},{"seq"/}\n{"seq"/g'; }

# How many GET requests for paths starting with $1 the portal has recorded.
e2e_count_requests() { e2e_requests "$1" | grep -c '"method":"GET"' || true; }
e2e_has_requests() { (($(e2e_count_requests "$1") >= $2)); }
# True when a recorded request for a path starting with $1 matches the extended regular
# expression $2.
e2e_has_request() { e2e_requests "$1" | grep -Eq -- "$2"; }
# Waits up to $3 s (default 30) for a recorded request for path $1 that matches $2.
e2e_wait_request() { e2e_wait_for "${3:-30}" e2e_has_request "$1" "$2"; }

# Waits up to $2 s (default 30) for a page to report $1 to the portal (testReport of
# /test/log.js).
e2e_wait_report() { e2e_wait_request /test/report.txt "\"what\":\"$1\"" "${2:-30}"; }

# Waits up to $2 s (default 30) until the portal has recorded at least $3 (default 1) GET requests
# whose path starts with $1.
e2e_wait_requests() { e2e_wait_for "${2:-30}" e2e_has_requests "$1" "${3:-1}"; }

# Makes a stub the desktop's default browser for http and https: it writes each address it is
# asked to open as one line of $E2E_OPENED.
e2e_stub_browser() {
  E2E_OPENED="$E2E_TMP/opened.txt"
  local stub="$E2E_TMP/stub-browser"
  printf '#!/bin/sh\necho "$@" >> "%s"\n' "$E2E_OPENED" >"$stub"
  chmod +x "$stub"
  mkdir -p "$HOME/.local/share/applications" "$HOME/.config"
  cat >"$HOME/.local/share/applications/stub-browser.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Stub browser
Exec=$stub %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
DESKTOP
  printf '[Default Applications]\nx-scheme-handler/http=stub-browser.desktop\nx-scheme-handler/https=stub-browser.desktop\n' \
    >"$HOME/.config/mimeapps.list"
}

# Waits up to $2 s (default 20) for a line of $E2E_OPENED that contains $1.
e2e_wait_opened() { e2e_wait_for "${2:-20}" grep -qF -- "$1" "$E2E_OPENED" 2>/dev/null; }

# Prints the id of a visible window of process $1 that is $2 x $3 pixels now, if there is one.
e2e_window_of_size() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    [[ "$(e2e_geometry "$id" | cut -d' ' -f3,4)" == "$2 $3" ]] && { echo "$id"; return 0; }
  done
  return 1
}
# The same, waiting up to $4 s (default 30).
e2e_wait_window_of_size() { e2e_wait_for "${4:-30}" e2e_window_of_size "$1" "$2" "$3"; }

# True when window $1 is on show (mapped, with its parents).
e2e_mapped() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
e2e_unmapped() { ! e2e_mapped "$1"; }
# Waits up to $3 s (default 30) for window $1 to be on show ($2 = yes) or not (no).
e2e_wait_mapped() {
  if [[ $2 == yes ]]; then e2e_wait_for "${3:-30}" e2e_mapped "$1"; else e2e_wait_for "${3:-30}" e2e_unmapped "$1"; fi
}
# Waits up to $2 s (default 30) for window $1 to be off the screen (unmapped or gone).
e2e_wait_gone() { e2e_wait_mapped "$1" no "${2:-30}"; }

# Presses key $1 once the X server has a keyboard focus to deliver it to. When the focused window
# goes (the boss key hid it), the focus is none until the window manager gives it to another
# window, and a key pressed meanwhile reaches nobody, not even a grab on the root window.
e2e_key() {
  has_focus() { [[ "$(xdotool getwindowfocus -f 2>/dev/null)" != "0" ]]; }
  e2e_wait_for 30 has_focus || e2e_fail "no keyboard focus for the key $1"
  xdotool key "$1"
}

# Gives window $1 the keyboard and waits until the window manager has made it the active one.
e2e_focus() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"; }

# Hovers and clicks the point ($2, $3) of window $1's own area, as the player does: the pointer
# goes to that point of the screen, so the click lands in whatever window the desktop shows there.
e2e_click_at() {
  local x y
  read -r x y _ _ <<<"$(e2e_geometry "$1")"
  xdotool mousemove $((x + $2 - 3)) $((y + $3)) sleep 0.1 mousemove $((x + $2)) $((y + $3)) \
    sleep 0.1 click 1
}
# Clicks the screen at ($1, $2) the same way.
e2e_click_screen() {
  xdotool mousemove $(($1 - 3)) "$2" sleep 0.1 mousemove "$1" "$2" sleep 0.1 click 1
}

# Answers the box titled $1 with the key $2 (Return is OK, Escape is Cancel), waiting up to $3 s
# (default 30) for the box to come and then to go.
e2e_answer() {
  local box
  box=$(e2e_wait_window "$1" "${3:-30}") || e2e_fail "no box $1"
  e2e_focus "$box"
  xdotool key "$2"
  e2e_wait_gone "$box" "${3:-30}" || e2e_fail "the box $1 stayed"
}

# The colour of the screen at ($1, $2), as ImageMagick names it ("srgb(0,0,0)").
e2e_pixel() {
  import -window root -crop "1x1+$1+$2" +repage -format '%[pixel:p{0,0}]' info: 2>/dev/null
}

# Waits up to $3 s (default 30) until the screen at ($1, $2) shows a colour other than black and
# the empty desktop's (what a page drawn there shows, and an empty browser area does not). The
# desktop's colour is the one seen at the start: by now a window may cover every corner.
e2e_wait_drawn() {
  local x=$1 y=$2 timeout=${3:-30} root=${E2E_DESKTOP_COLOUR:-} colour
  [[ -n "$root" ]] || root=$(e2e_pixel 0 0)
  for _ in $(seq $((timeout * 5))); do
    colour=$(e2e_pixel "$x" "$y")
    [[ -n "$colour" && "$colour" != "srgb(0,0,0)" && "$colour" != "black" && "$colour" != "$root" ]] &&
      return 0
    sleep 0.2
  done
  return 1
}

# Waits up to $3 s (default 30) until the screen at ($1, $2) shows another colour than it does
# now.
e2e_wait_pixel_change() {
  local x=$1 y=$2 timeout=${3:-30} before
  before=$(e2e_pixel "$x" "$y")
  for _ in $(seq $((timeout * 5))); do
    [[ "$(e2e_pixel "$x" "$y")" != "$before" ]] && return 0
    sleep 0.2
  done
  return 1
}

# For things that must not happen and give no sign when they do not: checks "$@" again and again
# for $1 s and fails with $2 if it ever succeeds. Call it only after a signal that the program got
# where the thing would have happened.
e2e_never() {
  local end=$((${EPOCHREALTIME/./} + $1 * 1000000)) what=$2
  shift 2
  while ((${EPOCHREALTIME/./} < end)); do
    if "$@"; then e2e_fail "$what"; fi
    sleep 0.1
  done
}

# The tests' small X client (tests/e2e/grab_key.cpp): key grabs and selection owners.
E2E_GRAB_KEY="$(dirname "$E2E_PROGRAM")/tests/mrvq_grab_key"

# Starts trayer, an XEmbed notification area at the right of the screen's top edge (or of the
# edge $1: bottom), and waits until it owns the tray selection of screen 0; sets E2E_TRAYER_PID.
e2e_start_tray() {
  [[ -x "$E2E_GRAB_KEY" ]] || e2e_fail "no helper at $E2E_GRAB_KEY (build mrvq_grab_key)"
  trayer --edge "${1:-top}" --align right --widthtype request --height 24 --SetDockType true \
    >"$E2E_TMP/trayer.log" 2>&1 &
  E2E_TRAYER_PID=$!
  E2E_PIDS+=("$E2E_TRAYER_PID")
  tray_owned() { [[ "$("$E2E_GRAB_KEY" owner _NET_SYSTEM_TRAY_S0)" != "0x0" ]]; }
  e2e_wait_for 30 tray_owned && return 0
  e2e_fail "trayer did not take the tray selection: $(cat "$E2E_TMP/trayer.log")"
}

# Prints the id of the icon docked in trayer whose WM_CLASS name is $1 (the program's name by
# default), waiting up to $2 s.
e2e_tray_icon() {
  local class=${1:-$(basename "$E2E_PROGRAM")} timeout=${2:-60} w icon
  for _ in $(seq $((timeout * 10))); do
    for w in $(xdotool search --pid "$E2E_TRAYER_PID" 2>/dev/null); do
      icon=$(xwininfo -tree -id "$w" | awk -v c="(\"$class\"" 'index($0, c) {print $1; exit}')
      if [[ -n "$icon" ]] && xwininfo -id "$icon" | grep -q IsViewable; then
        echo "$icon"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# The program's pop-up menu on show now, if any.
e2e_popup_menu() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$E2E_APP_PID" 2>/dev/null); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q POPUP_MENU && { echo "$id"; return 0; }
  done
  return 1
}
# Right-clicks the tray icon $1 and prints the id of the pop-up menu it opens.
e2e_tray_menu() {
  xdotool mousemove --window "$1" 10 10 click 3
  e2e_wait_for 30 e2e_popup_menu || e2e_fail "no menu after a right click on the tray icon"
}
# Right-clicks the tray icon $1 and chooses item $2 (1 to 4) of its menu with the keyboard; waits
# for the menu to go.
e2e_tray_choose() {
  local menu
  menu=$(e2e_tray_menu "$1")
  xdotool key $(printf 'Down %.0s' $(seq "$2")) Return
  e2e_wait_gone "$menu" 30 || e2e_fail "the tray menu stayed"
}

# Reading what the screen shows: the width in pixels of the first run of ink in the image file
# $1, from its first inked column to its last, where gaps of up to $3 columns (default 12: between
# glyphs and words) belong to the run. Ink is near-white ($2 = light, the default) or near-black
# ($2 = dark).
e2e_ink_width() {
  local polarity=()
  [[ ${2:-light} == dark ]] && polarity=(-negate)
  convert "$1" -colorspace gray "${polarity[@]}" -threshold 92% -scale 'x1!' -threshold 0 txt:- \
    2>/dev/null | awk -F'[,:]' -v gap="${3:-12}" 'BEGIN { start = -1 }
      NR > 1 && /#FFFFFF/ && !done { x = $1 + 0; if (start < 0) start = x; else if (x - last > gap) done = 1; if (!done) last = x }
      END { print (start >= 0) ? last - start + 1 : 0 }'
}
# The ink width of the text $1 drawn in the font $2 (a Pango description, "Sans Bold 8") at
# 96 dots per inch, light on dark ($3 = light) or dark on light ($3 = dark).
e2e_text_ink_width() {
  local fg=white bg=black
  [[ ${3:-light} == dark ]] && { fg=black; bg=white; }
  pango-view --font="$2" --dpi=96 -q --margin=4 --background="$bg" --foreground="$fg" \
    --text="$1" -o "$E2E_TMP/text.png" || e2e_fail "pango-view could not draw '$1'"
  e2e_ink_width "$E2E_TMP/text.png" "${3:-light}" 1000
}

# The advance width of the text $1 in the font $2 at 96 dots per inch: where a caret after it
# stands, trailing spaces included.
e2e_text_advance() {
  pango-view --font="$2" --dpi=96 -q --margin=0 --text="$1" -o "$E2E_TMP/text.png" ||
    e2e_fail "pango-view could not draw '$1'"
  identify -format '%w' "$E2E_TMP/text.png"
}

# The title bar of the window manager's frame around window $1 (openbox's default theme: the
# caption in white "Sans Bold 8" on the active window's bar) shows the caption $2 whole, not
# shortened with an ellipsis; the bar is kept as $E2E_ARTIFACTS/<test>-<name $3>.png.
e2e_expect_caption_whole() {
  local x y w h left right top ink expected
  e2e_focus "$1"
  read -r x y w h <<<"$(e2e_geometry "$1")"
  read -r left right top _ <<<"$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
  [[ -n "$top" ]] || e2e_fail "$3: window $1 has no frame"
  import -window root -crop "$((w + left + right))x$((top - 1))+$((x - left))+$((y - top))" +repage \
    "$E2E_ARTIFACTS/$E2E_NAME-$3.png" 2>/dev/null
  ink=$(e2e_ink_width "$E2E_ARTIFACTS/$E2E_NAME-$3.png")
  expected=$(e2e_text_ink_width "$2" "Sans Bold 8")
  ((ink + 3 >= expected)) ||
    e2e_fail "$3: the title bar shows '$2' shortened (${ink} px of text, the whole caption is ${expected} px; box ${w} px wide)"
  e2e_log "$3: caption '$2' whole (${ink} px of ${expected} px), box ${w} px wide"
}

# The message box $1 shows an icon: its left part, above the buttons, holds coloured pixels
# (the box's background, text and buttons are grey); kept as $E2E_ARTIFACTS/<test>-<name $2>.png.
e2e_box_coloured_pixels() {
  local x y w h
  read -r x y w h <<<"$(e2e_geometry "$1")"
  import -window root -crop "$((w / 3))x$((h - 50))+$x+$y" +repage "$E2E_ARTIFACTS/$E2E_NAME-$2.png" \
    2>/dev/null
  convert "$E2E_ARTIFACTS/$E2E_NAME-$2.png" -colorspace HSL -channel G -separate +channel \
    -threshold 30% -format '%[fx:int(w*h*mean)]' info: 2>/dev/null
}
e2e_expect_box_icon() {
  local coloured
  coloured=$(e2e_box_coloured_pixels "$1" "$2")
  ((coloured >= 200)) || e2e_fail "$2: the box shows no icon ($coloured coloured pixels)"
  e2e_log "$2: icon shown ($coloured coloured pixels)"
}
