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

# Run the whole script inside its own D-Bus session.
if [[ -z "${E2E_IN_DBUS:-}" ]]; then
  E2E_IN_DBUS=1 exec dbus-run-session -- bash "$0" "$@"
fi

E2E_PROGRAM=$(readlink -f "$1")
E2E_NAME=$(basename "$0" .sh)
E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/mrvq-e2e.XXXXXX")
E2E_ARTIFACTS=${E2E_ARTIFACTS:-$(dirname "$E2E_PROGRAM")/e2e-artifacts}
mkdir -p "$E2E_ARTIFACTS"
E2E_PIDS=()

e2e_log() { printf '[%s] %s\n' "$E2E_NAME" "$*" >&2; }
e2e_fail() {
  e2e_log "FAIL: $*"
  e2e_screenshot "failure" || true
  exit 1
}

e2e_cleanup() {
  local pid
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${E2E_PIDS[i]}
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${E2E_PIDS[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

# Deadlines are generous: on a loaded machine a test may take longer, never fail for it.

# Starts Xvfb on a free display, then openbox, and waits for both.
e2e_start() {
  local fdfile="$E2E_TMP/display"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fdfile" >"$E2E_TMP/xvfb.log" 2>&1 &
  E2E_PIDS+=($!)
  for _ in $(seq 600); do [[ -s "$fdfile" ]] && break; sleep 0.05; done
  [[ -s "$fdfile" ]] || e2e_fail "Xvfb did not start: $(cat "$E2E_TMP/xvfb.log")"
  export DISPLAY=":$(head -n1 "$fdfile")"
  local xvfb=${E2E_PIDS[-1]} end=$((SECONDS + 60))
  # The display answers first; then openbox, started again should it give up on a display that is
  # slow to take it on a loaded machine.
  until xprop -root >/dev/null 2>&1; do
    kill -0 "$xvfb" 2>/dev/null || e2e_fail "Xvfb ended: $(cat "$E2E_TMP/xvfb.log")"
    ((SECONDS < end)) || e2e_fail "display $DISPLAY does not answer: $(cat "$E2E_TMP/xvfb.log")"
    sleep 0.1
  done
  local wm="" openbox=""
  while ((SECONDS < end)); do
    if [[ -z "$openbox" ]] || ! kill -0 "$openbox" 2>/dev/null; then
      openbox --sm-disable >>"$E2E_TMP/openbox.log" 2>&1 &
      openbox=$!
      E2E_PIDS+=("$openbox")
    fi
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && { wm=1; break; }
    sleep 0.1
  done
  [[ -n "$wm" ]] || e2e_fail "openbox did not start on $DISPLAY: $(cat "$E2E_TMP/openbox.log")"
  e2e_log "display $DISPLAY"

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
e2e_wait_window() {
  local title=$1 timeout=${2:-30} id
  for _ in $(seq $((timeout * 10))); do
    for id in $(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null); do
      echo "$id"
      return 0
    done
    sleep 0.1
  done
  return 1
}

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
e2e_expect_no_black_frame() {  # crop, seconds, name
  local n=0 deadline=$((SECONDS + $2)) share
  while ((SECONDS < deadline || n < 3)); do
    n=$((n + 1))
    import -window root -crop "$1" "$E2E_TMP/frame.png" 2>/dev/null
    share=$(convert "$E2E_TMP/frame.png" -colorspace gray -threshold 1% -negate \
      -format '%[fx:int(100*mean)]' info: 2>/dev/null)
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

# Waits up to $2 s (default 30) for a page to report $1 to the portal (testReport of
# /test/log.js).
e2e_wait_report() {
  local what=$1 timeout=${2:-30}
  for _ in $(seq $((timeout * 10))); do
    e2e_requests /test/report.txt | grep -q "\"what\":\"$what\"" && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to $2 s (default 30) until the portal has recorded at least $3 (default 1) GET requests
# whose path starts with $1.
e2e_wait_requests() {
  local path=$1 timeout=${2:-30} count=${3:-1}
  for _ in $(seq $((timeout * 10))); do
    (($(e2e_requests "$path" | grep -c '"method":"GET"' || true) >= count)) && return 0
    sleep 0.1
  done
  return 1
}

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
e2e_wait_opened() {
  local text=$1 timeout=${2:-20}
  for _ in $(seq $((timeout * 10))); do
    grep -qF -- "$text" "$E2E_OPENED" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Prints the id of a visible window of process $1 that is $2 x $3 pixels, waiting up to $4 s
# (default 30).
e2e_wait_window_of_size() {
  local pid=$1 width=$2 height=$3 timeout=${4:-30} id
  for _ in $(seq $((timeout * 10))); do
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      [[ "$(e2e_geometry "$id" | cut -d' ' -f3,4)" == "$width $height" ]] && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

# The colour of the screen at ($1, $2), as ImageMagick names it ("srgb(0,0,0)").
e2e_pixel() {
  import -window root -crop "1x1+$1+$2" +repage -format '%[pixel:p{0,0}]' info: 2>/dev/null
}

# Waits up to $3 s (default 30) until the screen at ($1, $2) shows a colour other than black and
# the root window's (what a page drawn there shows, and an empty browser area does not).
e2e_wait_drawn() {
  local x=$1 y=$2 timeout=${3:-30} root colour
  root=$(e2e_pixel 0 0)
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

# Starts trayer, an XEmbed notification area at the top right of the screen, and waits until it
# owns the tray selection of screen 0; sets E2E_TRAYER_PID.
e2e_start_tray() {
  [[ -x "$E2E_GRAB_KEY" ]] || e2e_fail "no helper at $E2E_GRAB_KEY (build mrvq_grab_key)"
  trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
    >"$E2E_TMP/trayer.log" 2>&1 &
  E2E_TRAYER_PID=$!
  E2E_PIDS+=("$E2E_TRAYER_PID")
  for _ in $(seq 100); do
    [[ "$("$E2E_GRAB_KEY" owner _NET_SYSTEM_TRAY_S0)" != "0x0" ]] && return 0
    sleep 0.1
  done
  e2e_fail "trayer did not take the tray selection: $(cat "$E2E_TMP/trayer.log")"
}

# Prints the id of the icon docked in trayer whose WM_CLASS name is $1 (the program's name by
# default), waiting up to $2 s.
e2e_tray_icon() {
  local class=${1:-$(basename "$E2E_PROGRAM")} timeout=${2:-20} w icon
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
