#!/usr/bin/env bash
# Installing needs no display: with no DISPLAY, no WAYLAND_DISPLAY and no X server at all, "/s"
# and a plain first start both install and end with 0; only the launcher itself (the installed
# copy, started with "ns") needs a display, and says so when there is none.
source "$(dirname "$0")/harness.sh" "$@"
unset DISPLAY WAYLAND_DISPLAY
export HOME="$E2E_TMP/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR
mkdir -p "$HOME/Desktop" "$E2E_TMP/dl"
folder="$HOME/.local/share/plyroom/mrxolbendifavq"
cp "$E2E_PROGRAM" "$E2E_TMP/dl/12345_678"

# Runs the program and waits for its end; sets rc.
run() {
  "$@" >>"$E2E_TMP/app.log" 2>&1 &
  local pid=$!
  E2E_PIDS+=("$pid")
  e2e_wait_exit "$pid" 120 || e2e_fail "$* did not end: $(cat "$E2E_TMP/app.log")"
  rc=$E2E_EXIT
}

# 1. "/s": everything is installed, nothing started.
run "$E2E_TMP/dl/12345_678" /s
e2e_expect_eq "quiet installer exit code" "$rc" "0"
cmp -s "$E2E_PROGRAM" "$folder/mrxolbendifavq" || e2e_fail "no installed copy: $(cat "$E2E_TMP/app.log")"
[[ -x "$folder/unists" && -s "$folder/unist/Unist.xml" ]] || e2e_fail "no uninstaller or manifest"
e2e_expect_eq "inner" "$(e2e_ini "$folder/static.ini" inner)" "1"
e2e_expect_eq "filename" "$(e2e_ini "$folder/static.ini" filename)" "12345_678"
[[ -x "$HOME/.local/share/applications/程序/Aurvane/Aurvane/Aurvane.desktop" ]] ||
  e2e_fail "no menu entry"
grep -q '^DisplayName=Aurvane$' "$HOME/.config/mrxolbendifavq/registry.ini" ||
  e2e_fail "no uninstall entry"

# 2. A plain first start, as from a script: it installs and ends with 0.
rm -rf "$folder"
run "$E2E_TMP/dl/12345_678"
e2e_expect_eq "installer exit code" "$rc" "0"
[[ -x "$folder/mrxolbendifavq" ]] || e2e_fail "the first start installed nothing"
# The installed copy it may have started (when no other copy of the program runs on the machine)
# finds no display and ends; it is gone before the next step, and never outlives the test.
installed_running() { e2e_runs_from "$folder/mrxolbendifavq"; }
installed_gone() { ! installed_running; }
e2e_wait_for 60 installed_gone || e2e_fail "the installed copy started without a display still runs"

# 3. The launcher needs the display: without one it ends with 1 and says why.
run "$folder/mrxolbendifavq" ns
e2e_expect_eq "launcher exit code" "$rc" "1"
grep -q "cannot open an X11 display" "$E2E_TMP/app.log" || e2e_fail "no reason: $(cat "$E2E_TMP/app.log")"
e2e_log "ok"
