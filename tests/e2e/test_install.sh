#!/usr/bin/env bash
# A downloaded copy installs itself into a player's home whose path holds spaces, quotes, "&", a
# dollar sign and Chinese: it starts the installed copy (whose launcher appears) and
# ends with 0; the manifest, the configuration keys, the desktop entries and the uninstall entry
# are written; the desktop entries start their programs; the uninstaller removes everything the
# installation made and nothing else, quietly and after asking; "/s" installs and starts nothing.
source "$(dirname "$0")/harness.sh" "$@"
e2e_start

# (No "%": GLib refuses a desktop entry whose program path holds one, however it is written.)
export HOME="$E2E_TMP/home 玩家 \"q\" & \$x"
mkdir -p "$HOME/Desktop"
folder="$HOME/.local/share/plyroom/mrxolbendifavq"
menu="$HOME/.local/share/applications/程序/Aurvane/Aurvane"
store="$HOME/.config/mrxolbendifavq/registry.ini"
key='SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\mrxolbendifavq'
dl="$E2E_TMP/下载 dl"
mkdir -p "$dl"
cp "$E2E_PROGRAM" "$dl/12345_678"
unists_built="$(dirname "$E2E_PROGRAM")/tools/unists/unists"

# What the player had before: other entries and files in the same folders, another program's
# uninstall entry.
mkdir -p "$HOME/.local/share/applications" "$HOME/.config/mrxolbendifavq"
echo keep >"$HOME/Desktop/notes.txt"
printf '[Desktop Entry]\nType=Application\nName=Other\nExec=true\n' \
  >"$HOME/.local/share/applications/other.desktop"
printf '[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\other]\nDisplayName=Other\n' \
  >"$store"
snapshot() { (cd "$HOME" && find . | LC_ALL=C sort); }
snapshot >"$E2E_TMP/before"

# Programs run in a process namespace of their own, so that the check for a running copy sees
# only this test's processes and not those of tests running beside it. The namespace lives until
# the returned unshare process is stopped.
ns=()
if unshare --pid --fork --mount-proc --kill-child true 2>/dev/null; then
  ns=(unshare --pid --fork --mount-proc --kill-child)
elif unshare --user --map-root-user --pid --fork --mount-proc --kill-child true 2>/dev/null; then
  ns=(unshare --user --map-root-user --pid --fork --mount-proc --kill-child)
else
  e2e_log "no process namespace: running copies of other tests may be seen"
fi
# Runs "$@" in a namespace in the background and writes its exit code to $E2E_TMP/rc; the
# namespace stays up for what the program started. Sets NS_PID.
ns_run() {
  rm -f "$E2E_TMP/rc"
  "${ns[@]}" bash -c '"$@"; echo $? >"'"$E2E_TMP/rc"'"; while :; do sleep 1; done' _ "$@" \
    >>"$E2E_TMP/app.log" 2>&1 &
  NS_PID=$!
  E2E_PIDS+=("$NS_PID")
}
ns_rc() { [[ -s "$E2E_TMP/rc" ]] && cat "$E2E_TMP/rc"; }
ns_wait_rc() { e2e_wait_for "${1:-60}" ns_rc; }
# unshare leaves SIGTERM to its child; killed, it takes the namespace's first process, and with
# it the whole namespace, along.
ns_stop() {
  kill -KILL "$NS_PID" 2>/dev/null || true
  wait "$NS_PID" 2>/dev/null || true
}
# True while an installed copy this test started runs.
installed_running() { e2e_runs_from "$folder/mrxolbendifavq"; }
installed_gone() { ! installed_running; }
# Ends the installed copies this test started (they run from this test's install folder).
stop_installed() {
  local exe
  for exe in /proc/[0-9]*/exe; do
    [[ "$(readlink "$exe" 2>/dev/null)" == "$folder/mrxolbendifavq" ]] || continue
    local pid=${exe#/proc/}
    kill "${pid%/exe}" 2>/dev/null || true
  done
}
trap 'stop_installed; e2e_cleanup' EXIT
xml_unescape() { sed -e 's/&lt;/</g' -e 's/&gt;/>/g' -e 's/&amp;/\&/g'; }

# 1. The downloaded file, started with no argument, installs and starts the installed copy.
ns_run "$dl/12345_678"
rc=$(ns_wait_rc 60) || e2e_fail "the installer did not end: $(cat "$E2E_TMP/app.log")"
e2e_expect_eq "installer exit code" "$rc" "0"
win=$(e2e_wait_window FerrinAurvane 60) || e2e_fail "no launcher: $(cat "$E2E_TMP/app.log")"
e2e_screenshot launcher

cmp -s "$E2E_PROGRAM" "$folder/mrxolbendifavq" || e2e_fail "installed copy differs"
cmp -s "$unists_built" "$folder/unists" || e2e_fail "uninstaller differs"
[[ -x "$folder/mrxolbendifavq" && -x "$folder/unists" ]] || e2e_fail "not executable"

manifest=$(cat "$folder/unist/Unist.xml")
[[ "$manifest" == "<unist><Node>"* ]] || e2e_fail "manifest: $manifest"
types=$(grep -o '<Type>[0-9-]*</Type>' <<<"$manifest" | tr -dc '0-9\n' | paste -sd' ')
e2e_expect_eq "manifest types" "$types" "3 3 3 9 3 3 3 4 5 7 8 10"
names=$(grep -o '<Name>[^<]*</Name>' <<<"$manifest" | sed -e 's/<Name>//' -e 's/<\/Name>//' | xml_unescape)
expected_names="$menu/Aurvane.desktop
$HOME/Desktop/Aurvane.desktop
$menu/卸载Aurvane.desktop
mrxolbendifavq
$folder/mrxolbendifavq
$HOME/.config/autostart/mrxolbendifavq.desktop
$folder/static.ini
$folder/unist
Aurvane
mrvq
12345
mrxolbendifavq"
e2e_expect_eq "manifest names" "$names" "$expected_names"

# The configuration keys in their order (the launcher has since done its first start).
keys=$(grep -o '^[A-Za-z]*=' "$folder/static.ini" | head -n 10 | paste -sd' ')
e2e_expect_eq "configuration keys" "$keys" "key= uid= start= gid= Install= DName= hotkey= hotName= filename= inner="
e2e_expect_eq "inner" "$(e2e_ini "$folder/static.ini" inner)" "1"
e2e_expect_eq "gid" "$(e2e_ini "$folder/static.ini" gid)" "317"

for entry in "$menu/Aurvane.desktop" "$HOME/Desktop/Aurvane.desktop" "$menu/卸载Aurvane.desktop"; do
  [[ -x "$entry" ]] || e2e_fail "no executable desktop entry $entry"
  grep -qx 'Type=Application' "$entry" || e2e_fail "$entry: $(cat "$entry")"
done
[[ ! -e "$HOME/Desktop/卸载Aurvane.desktop" ]] || e2e_fail "uninstall entry on the desktop"

section=$(awk -v k="[$key]" '$0 == k {on = 1; next} /^\[/ {on = 0} on' "$store" | paste -sd'|')
e2e_expect_eq "uninstall entry" "$section" "DisplayName=Aurvane|UninstallString=$folder/unists|DisplayIcon=$folder/FerrinAurvane.png|URLInfoAbout=$(grep -o '^URLInfoAbout=.*' "$store" | cut -d= -f2-)|Publisher=Talvenor|PRODUCT_Version=1.1.5.1"
grep -q '^URLInfoAbout=http://.*/$' "$store" || e2e_fail "URLInfoAbout: $(cat "$store")"

e2e_close "$win"
e2e_wait_gone "$win" 30 || e2e_fail "the installed copy's launcher stayed after the close request"
ns_stop

# 2. The game's desktop entry starts the installed copy, whatever the home's name. With
# "开机自动启动客户端" on, its exit leaves an autostart entry that starts it hidden.
autostart="$HOME/.config/autostart/mrxolbendifavq.desktop"
[[ -e "$autostart" ]] && e2e_fail "an autostart entry before it was asked for"
grep -q '^AutoStart=' "$folder/static.ini" || e2e_fail "the first start did not save AutoStart"
sed -i 's/^AutoStart=.*/AutoStart=1\r/' "$folder/static.ini"
gio launch "$menu/Aurvane.desktop" >>"$E2E_TMP/app.log" 2>&1 || e2e_fail "gio launch failed"
win=$(e2e_wait_window FerrinAurvane 60) || e2e_fail "the menu entry started nothing: $(cat "$E2E_TMP/app.log")"
e2e_close "$win"
e2e_wait_for 60 installed_gone || e2e_fail "the installed copy did not end after the close request"
# The entry is written as the program ends.
e2e_wait_for 30 test -e "$autostart" || e2e_fail "no autostart entry after the exit"
# The same command line as the menu entry's, with the hidden start.
e2e_expect_eq "autostart command" "$(grep '^Exec=' "$autostart")" "$(grep '^Exec=' "$menu/Aurvane.desktop") -hh"
# Started from it, the installed copy runs and shows nothing.
gio launch "$autostart" >>"$E2E_TMP/app.log" 2>&1 || e2e_fail "gio launch of the autostart entry failed"
e2e_wait_for 60 installed_running || e2e_fail "the autostart entry started nothing"
# Nothing shows that a hidden start is over; a negative check: no window may come within 5 s.
launcher_shown() { e2e_has_window FerrinAurvane; }
e2e_never 5 "the autostart start showed a window" launcher_shown
stop_installed
e2e_wait_for 30 installed_gone || e2e_fail "the installed copy did not end"

# 3. The quiet uninstaller removes what the installation made and nothing else, and the pages'
# data the program kept (the login cookie, stored pages' data), without following a link in it.
pagedata="$HOME/.local/share/mrxolbendifavq"
[[ -d "$pagedata/webdata" ]] || e2e_fail "the pages kept no data in $pagedata"
mkdir -p "$E2E_TMP/player"
echo "the player's" >"$E2E_TMP/player/keep.txt"
ln -s "$E2E_TMP/player" "$pagedata/webdata/elsewhere"
ns_run "$folder/unists" --quiet
rc=$(ns_wait_rc 60) || e2e_fail "the uninstaller did not end: $(cat "$E2E_TMP/app.log")"
ns_stop
e2e_expect_eq "uninstaller exit code" "$rc" "0"
snapshot >"$E2E_TMP/after"
removed=$(LC_ALL=C comm -23 "$E2E_TMP/before" "$E2E_TMP/after")
[[ -z "$removed" ]] || e2e_fail "removed what the installation did not make: $removed"
left=$(LC_ALL=C comm -13 "$E2E_TMP/before" "$E2E_TMP/after" | grep -E 'plyroom|程序|Aurvane' || true)
[[ -z "$left" ]] || e2e_fail "left behind: $left"
grep -qF "$key]" "$store" && e2e_fail "uninstall entry left: $(cat "$store")"
[[ -e "$autostart" ]] && e2e_fail "the autostart entry was left"
[[ -e "$pagedata" || -L "$pagedata" ]] && e2e_fail "the pages' data was left: $(ls -la "$pagedata")"
e2e_expect_eq "a file a link in the pages' data pointed at" "$(cat "$E2E_TMP/player/keep.txt")" "the player's"
grep -q '^DisplayName=Other$' "$store" || e2e_fail "another program's entry went: $(cat "$store")"

# 4. "/s" installs and starts nothing.
ns_run "$dl/12345_678" /s
rc=$(ns_wait_rc 60) || e2e_fail "the quiet installer did not end"
e2e_expect_eq "quiet installer exit code" "$rc" "0"
# A copy it started would be on its way by the time the installer ended.
e2e_never 3 "/s started the installed copy" installed_running
if e2e_has_window FerrinAurvane; then e2e_fail "/s started the installed copy"; fi
ns_stop
[[ -x "$folder/mrxolbendifavq" && -s "$folder/unist/Unist.xml" ]] || e2e_fail "/s installed nothing"

# 5. The uninstall entry asks first, then removes everything and says so.
ns_run gio launch "$menu/卸载Aurvane.desktop"
ask=$(e2e_wait_window '卸载Aurvane' 60) || e2e_fail "no question: $(cat "$E2E_TMP/app.log")"
e2e_screenshot question
xdotool windowfocus --sync "$ask" key Return
e2e_wait_for 60 test ! -e "$folder" || e2e_fail "install folder left: $(ls -la "$folder")"
# The closing report: a box of the same title, other than the question.
report_box() {
  local id
  for id in $(xdotool search --onlyvisible --name '^卸载Aurvane$' 2>/dev/null); do
    [[ "$id" != "$ask" ]] && { echo "$id"; return 0; }
  done
  return 1
}
done_box=$(e2e_wait_for 60 report_box) || e2e_fail "no closing report"
e2e_screenshot done
xdotool windowfocus --sync "$done_box" key Return
e2e_wait_gone "$done_box" 30 || e2e_fail "the closing report stayed"
ns_stop
[[ ! -e "$menu" && ! -e "$HOME/Desktop/Aurvane.desktop" ]] || e2e_fail "desktop entries left"
[[ -e "$HOME/Desktop/notes.txt" && -e "$HOME/.local/share/applications/other.desktop" ]] ||
  e2e_fail "the player's files went"
e2e_log "ok"
