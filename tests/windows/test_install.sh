#!/usr/bin/env bash
# End to end under Wine: a downloaded 98765_4321.exe installs itself for a player whose profile
# folder is 玩家 (the install folder under roaming application data, static.ini with its keys in
# order, Unist.xml with its nodes, unists.exe, the start-menu and desktop links read back through
# IShellLinkW, the uninstall key read back with reg.exe) and starts the installed copy with "ns";
# "unists.exe --quiet" removes what the installation made and nothing else (another program's
# links and uninstall key beside ours stay); "/s" installs and starts nothing.
#
#   tests/windows/test_install.sh <windows-build-folder>
#
# The test makes a Wine prefix of its own (Wine names the profile after $USER when it makes the
# prefix) in a temporary folder, with a home of its own so that nothing Wine links to the Linux
# home is touched, and runs without a display: the installed copy reaches the launcher, which
# cannot open without a desktop, says so and ends (tests/windows/test_launcher.sh shows it on
# a display).
set -euo pipefail
[[ $# -eq 1 && -f $1/CMakeCache.txt ]] || { echo "usage: $0 <windows-build-folder>" >&2; exit 2; }
build=$(cd "$1" && pwd)
for f in mrxolbendifavq.exe unists.exe mrvq_win_links.exe; do
  [[ -f $build/$f ]] || { echo "test_install: $build/$f is not built" >&2; exit 2; }
done
if command -v wine >/dev/null; then
  wine=$(command -v wine) wineserver=$(command -v wineserver)
elif [[ -x /usr/lib/wine/wine64 ]]; then
  wine=/usr/lib/wine/wine64 wineserver=/usr/lib/wine/wineserver64
else
  echo "test_install: no Wine (scripts/setup-windows.sh installs it)" >&2
  exit 2
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/mrvq-wine-install.XXXXXX")
export WINEPREFIX=$tmp/prefix
cleanup() {
  [[ -d $WINEPREFIX ]] && { "$wineserver" -k 2>/dev/null || true; }
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "test_install: FAILED: $*" >&2
  exit 1
}
log() { echo "test_install: $*"; }
expect_eq() {
  [[ "$2" == "$3" ]] || fail "$1: expected [$3], got [$2]"
}

# The Wine environment: the player 玩家, a Chinese locale (code page 936), no installer dialog
# for Mono or Gecko, and no menu entries or icons made for the Linux desktop from the links the
# program writes (Wine's winemenubuilder). No display: nothing here needs one.
mkdir -p "$tmp/home"
unset DISPLAY WAYLAND_DISPLAY LC_ALL LC_CTYPE LC_MESSAGES LANGUAGE
export HOME=$tmp/home USER=玩家 LOGNAME=玩家 LANG=zh_CN.UTF-8 TZ=UTC WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf-\?8'; then
  # The build folder's own locale when its unit tests have made one (cmake/wine-run.sh).
  if [[ -d $build/wine/locale/zh_CN.UTF-8 ]]; then
    export LOCPATH=$build/wine/locale
  else
    mkdir -p "$tmp/locale"
    localedef -i zh_CN -f UTF-8 "$tmp/locale/zh_CN.UTF-8" ||
      fail "cannot make the zh_CN.UTF-8 locale (Debian package locales)"
    export LOCPATH=$tmp/locale
  fi
fi
# Waits up to $1 seconds for every process of the prefix to end (a hung program fails here).
wait_prefix_idle() {
  timeout "$1" "$wineserver" -w || fail "Wine processes still running after $1 s: a program hangs"
}

started=$SECONDS
"$wine" wineboot --init </dev/null >"$tmp/wineboot.log" 2>&1 || fail "wineboot: $(cat "$tmp/wineboot.log")"
wait_prefix_idle 120
users=$WINEPREFIX/drive_c/users
[[ -d $users/玩家 ]] || fail "the profile is not named 玩家: $(ls "$users")"
# Wine links the profile's Desktop, Documents... to the Linux home; real folders keep the test's
# files inside the prefix.
for link in "$users/玩家"/*; do
  [[ -L $link ]] && { rm "$link"; mkdir "$link"; }
done
log "prefix made in $((SECONDS - started)) s"

profile=$users/玩家
win_profile='C:\users\玩家'
roaming=$profile/AppData/Roaming
folder=$roaming/plyroom/mrxolbendifavq
win_folder="$win_profile"'\AppData\Roaming\plyroom\mrxolbendifavq'
menu=$roaming/Microsoft/Windows/Start\ Menu/Programs/程序/Aurvane/Aurvane
win_menu="$win_profile"'\AppData\Roaming\Microsoft\Windows\Start Menu\Programs\程序\Aurvane\Aurvane'
desktop=$profile/Desktop
uninstall='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'

links() { "$wine" "$build/mrvq_win_links.exe" "$@" </dev/null 2>>"$tmp/wine.log" | tr -d '\r'; }
# reg.exe writes to a pipe in the ANSI code page (936).
reg_query() { "$wine" reg query "$@" </dev/null 2>/dev/null | iconv -f GBK -t UTF-8 | tr -d '\r'; }
reg_value() { reg_query "$1" /v "$2" | awk -v v="$2" '$1 == v && $2 == "REG_SZ" { sub(/^ *[^ ]+ +REG_SZ +/, ""); print }'; }

# What the player had before: another program's links in the same folders (one in the very
# menu folder ours go into), another program's uninstall key and log-in start value.
mkdir -p "$menu" "$desktop"
links make "$win_menu"'\Other.lnk' 'C:\windows\notepad.exe' || fail "cannot make a link"
links make "$win_profile"'\Desktop\Other.lnk' 'C:\windows\notepad.exe' || fail "cannot make a link"
"$wine" reg add "$uninstall"'\OtherGame' /v DisplayName /d 其他游戏 /f >/dev/null 2>&1
"$wine" reg add "$run_key" /v OtherGame /d 'C:\other\other.exe' /f >/dev/null 2>&1
wait_prefix_idle 60
# The profile's files, the temporary folder apart (Wine's and the moved uninstaller's; Wine
# keeps it at the profile's root, Windows under AppData\Local).
temp=$profile/Temp
[[ -d $temp ]] || temp=$profile/AppData/Local/Temp
snapshot() { (cd "$profile" && find . -path "./${temp#"$profile"/}" -prune -o -print | LC_ALL=C sort); }
snapshot >"$tmp/before"

mkdir -p "$tmp/下载"
cp "$build/mrxolbendifavq.exe" "$tmp/下载/98765_4321.exe"

# Runs the downloaded copy with a trace of the processes Wine starts, the images they load and
# the dialogs they make, each line led by the process id. Sets rc.
run_download() {
  rc=0
  WINEDEBUG=-all,+pid,+process,+loaddll,+dialog timeout 120 "$wine" "$tmp/下载/98765_4321.exe" "$@" \
    </dev/null >"$tmp/run.out" 2>"$tmp/trace.log" || rc=$?
}
# Wine escapes the non-ASCII characters of the paths it traces (玩家 as \73a9\5bb6).
traced_exe='plyroom\\\\mrxolbendifavq\\\\mrxolbendifavq.exe'
# The process id of the installed copy the download started, with the command line "… ns".
installed_pid() {
  grep -E "trace:process:NtCreateUserProcess .*image L\"C:\\\\\\\\users\\\\\\\\.*$traced_exe\" cmdline L\"\\\\\"C:.*$traced_exe\\\\\" ns\" parent" -A3 "$tmp/trace.log" |
    grep -oE "$traced_exe\" pid [0-9a-f]+" | grep -oE '[0-9a-f]+$' | head -n1
}

# 1. No argument: it installs, starts the installed copy with "ns" and ends with 0.
started=$SECONDS
run_download
expect_eq "installer exit code" "$rc" "0"
# Every process ends: the installed copy reaches the launcher, finds no desktop to open its
# windows on (no display), says so in a message box that cannot show either, and ends.
wait_prefix_idle 60
log "installed and the installed copy ended in $((SECONDS - started)) s"
pid=$(installed_pid) || true
[[ -n $pid ]] || fail "the installed copy was not started with \"ns\": $(grep -i 'CreateProcess\|NtCreateUserProcess' "$tmp/trace.log" | head)"
grep -q "^$pid:[0-9a-f]*:trace:loaddll:.*Loaded L\".*$traced_exe\"" "$tmp/trace.log" ||
  fail "the installed copy (process $pid) did not run"
# What it did at its start: it went on past the installation check to where the launcher opens
# and put up its message box there.
grep -q "^$pid:[0-9a-f]*:trace:dialog:DIALOG_CreateIndirect" "$tmp/trace.log" ||
  fail "the installed copy (process $pid) did not reach the launcher's place"

cmp -s "$build/mrxolbendifavq.exe" "$folder/mrxolbendifavq.exe" || fail "installed copy differs"
cmp -s "$build/unists.exe" "$folder/unists.exe" || fail "uninstaller differs from the one built"
[[ -s $folder/FerrinAurvane.png ]] || fail "no icon in the install folder"

keys=$(grep -o '^[A-Za-z]*=' "$folder/static.ini" | paste -sd' ')
expect_eq "configuration keys" "$keys" "key= uid= start= gid= Install= DName= hotkey= hotName= filename= inner="
expect_eq "configuration section" "$(head -n1 "$folder/static.ini" | tr -d '\r')" "[mrvq]"
for kv in gid=317 filename=98765_4321.exe inner=1 start=0; do
  grep -qx "$kv"$'\r\\?' "$folder/static.ini" || fail "static.ini has no $kv: $(cat "$folder/static.ini")"
done

manifest=$(cat "$folder/unist/Unist.xml")
[[ $manifest == "<unist><Node>"* ]] || fail "manifest: $manifest"
types=$(grep -o '<Type>[0-9-]*</Type>' <<<"$manifest" | tr -dc '0-9\n' | paste -sd' ')
expect_eq "manifest types" "$types" "3 3 3 9 3 3 4 5 7 8 10"
names=$(grep -o '<Name>[^<]*</Name>' <<<"$manifest" | sed -e 's/<Name>//' -e 's/<\/Name>//')
m='C:/users/玩家/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/程序/Aurvane/Aurvane'
f='C:/users/玩家/AppData/Roaming/plyroom/mrxolbendifavq'
expect_eq "manifest names" "$names" "$m/Aurvane.lnk
C:/users/玩家/Desktop/Aurvane.lnk
$m/卸载Aurvane.lnk
mrxolbendifavq
$f/mrxolbendifavq.exe
$f/static.ini
$f/unist
Aurvane
mrvq
98765
mrxolbendifavq"

# The links as the shell reads them: target, arguments, working folder.
expect_eq "menu link" "$(links read "$win_menu"'\Aurvane.lnk' | paste -sd'|')" "$win_folder"'\mrxolbendifavq.exe||'
expect_eq "desktop link" "$(links read "$win_profile"'\Desktop\Aurvane.lnk' | paste -sd'|')" "$win_folder"'\mrxolbendifavq.exe||'
expect_eq "uninstall link" "$(links read "$win_menu"'\卸载Aurvane.lnk' | paste -sd'|')" "$win_folder"'\unists.exe||'
[[ ! -e $desktop/卸载Aurvane.lnk ]] || fail "an uninstall link on the desktop"

key="$uninstall"'\mrxolbendifavq'
for value in "DisplayName=Aurvane" "UninstallString=$win_folder\\unists.exe" \
  "DisplayIcon=$win_folder\\mrxolbendifavq.exe" "Publisher=Talvenor" "PRODUCT_Version=1.1.5.1"; do
  expect_eq "uninstall value ${value%%=*}" "$(reg_value "$key" "${value%%=*}")" "${value#*=}"
done
[[ $(reg_value "$key" URLInfoAbout) == http://*/ ]] || fail "URLInfoAbout: $(reg_query "$key")"
expect_eq "uninstall values" "$(reg_query "$key" | grep -c REG_SZ)" "6"

# 2. The quiet uninstaller removes what the installation made and nothing else.
started=$SECONDS
rc=0
timeout 120 "$wine" "$win_folder"'\unists.exe' --quiet </dev/null >"$tmp/unists.out" 2>&1 || rc=$?
expect_eq "uninstaller exit code ($(cat "$tmp/unists.out"))" "$rc" "0"
wait_prefix_idle 60
log "uninstalled in $((SECONDS - started)) s"
[[ ! -e $folder && ! -e $roaming/plyroom ]] || fail "install folder left: $(find "$roaming/plyroom")"
snapshot >"$tmp/after"
removed=$(LC_ALL=C comm -23 "$tmp/before" "$tmp/after")
[[ -z $removed ]] || fail "removed what the installation did not make: $removed"
left=$(LC_ALL=C comm -13 "$tmp/before" "$tmp/after")
[[ -z $left ]] || fail "left behind: $left"
expect_eq "another program's menu link" "$(links read "$win_menu"'\Other.lnk' | head -n1)" 'C:\windows\notepad.exe'
expect_eq "another program's desktop link" "$(links read "$win_profile"'\Desktop\Other.lnk' | head -n1)" 'C:\windows\notepad.exe'
reg_query "$key" | grep -q REG_SZ && fail "uninstall key left: $(reg_query "$key")"
expect_eq "another program's uninstall key" "$(reg_value "$uninstall"'\OtherGame' DisplayName)" "其他游戏"
expect_eq "another program's log-in start" "$(reg_value "$run_key" OtherGame)" 'C:\other\other.exe'
# The uninstaller's own file, moved aside as it ran (a running image cannot be deleted).
moved=$(find "$temp" -maxdepth 1 -name 'uns*.tmp' -newer "$tmp/before")
if [[ -z $moved ]] || ! cmp -s "$build/unists.exe" "$moved"; then
  fail "the uninstaller is not in the temporary folder: $(ls "$temp")"
fi

# 3. "/s" installs and starts nothing.
run_download /s
expect_eq "quiet installer exit code" "$rc" "0"
wait_prefix_idle 60
grep -q "trace:process:NtCreateUserProcess .*image L\"[^\"]*$traced_exe\"" "$tmp/trace.log" &&
  fail "/s started the installed copy"
cmp -s "$build/mrxolbendifavq.exe" "$folder/mrxolbendifavq.exe" || fail "/s installed nothing"
[[ -s $folder/unist/Unist.xml && -f $folder/unists.exe ]] || fail "/s wrote no manifest or uninstaller"
expect_eq "uninstall key after /s" "$(reg_value "$key" DisplayName)" "Aurvane"

log "ok"
