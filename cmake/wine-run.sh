#!/usr/bin/env bash
# Runs a Windows program of a cross-build folder under Wine: wine-run.sh <program.exe> [args...]
# (the build's CMAKE_CROSSCOMPILING_EMULATOR, so ctest and gtest_discover_tests come through here).
#
# Each build folder has a Wine prefix of its own (<folder>/wine/prefix, or $MRVQ_WINE_PREFIX),
# made on first use;
# Wine's console output stays quiet, no Mono or Gecko installer is offered, and the programs see
# a Chinese (zh_CN.UTF-8, code page 936) locale. Console programs need no display; DISPLAY is
# passed on as it is for those that do.
#
# wine-run.sh --stop <build-folder> ends the folder's Wine processes (its wineserver and Wine's
# services), which otherwise linger a few seconds after the last program.
set -euo pipefail
[[ $# -ge 1 ]] || { echo "usage: $0 <program.exe> [args...] | --stop <build-folder>" >&2; exit 2; }
stop=
if [[ $1 == --stop ]]; then
  [[ $# -eq 2 && -f $2/CMakeCache.txt ]] || { echo "wine-run: --stop needs a build folder" >&2; exit 2; }
  stop=$(cd "$2" && pwd)
fi

# The build folder is the nearest folder above the program with a CMakeCache.txt.
if [[ -n $stop ]]; then
  folder=$stop
else
  folder=$(cd "$(dirname "$1")" && pwd)
  while [[ ! -f $folder/CMakeCache.txt ]]; do
    [[ $folder != / ]] || { echo "wine-run: $1 is not inside a build folder" >&2; exit 2; }
    folder=$(dirname "$folder")
  done
fi

# A 32-bit program needs Wine's 32-bit half (Debian's wine32, an i386 package); without it
# wine64 prints nothing and exits 0, which would look like a program that ran.
machine=
if [[ -z $stop ]]; then
  pe=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$1" | tr -d ' ')
fi
if [[ $machine == 014c && ! -x /usr/lib/wine/wine ]]; then
  echo "wine-run: $1 is a 32-bit program and this machine has no wine32" >&2
  exit 2
fi

if command -v wine >/dev/null; then
  wine=wine wineserver=wineserver
elif [[ -x /usr/lib/wine/wine64 ]]; then
  # wine64 alone (without Debian's wine package) puts no command on the PATH.
  wine=/usr/lib/wine/wine64 wineserver=/usr/lib/wine/wineserver64
else
  echo "wine-run: no Wine (scripts/setup-windows.sh installs it)" >&2
  exit 2
fi

# MRVQ_WINE_PREFIX names another prefix of the folder's (tests/windows/with_display.sh keeps one
# whose desktop is on its display, apart from the unit tests' prefix without one).
export WINEPREFIX=${MRVQ_WINE_PREFIX:-$folder/wine/prefix}
export WINEDEBUG=-all
# No Mono or Gecko installer; and no menu builder, which would turn every shortcut a test makes
# into menu entries and icons in the real home.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Windows has one time zone for the whole system, which a test cannot change; Wine takes it
# from the Unix zone, so the tests' zone is fixed here.
export TZ=UTC

if [[ -n $stop ]]; then
  [[ -d $WINEPREFIX ]] && { "$wineserver" -k 2>/dev/null || true; }
  exit 0
fi

# Make the locale and the prefix once; parallel test runs wait for whichever run makes them.
mkdir -p "$folder/wine"
exec 9>"$folder/wine/.lock"
flock 9
# Wine takes the Windows locale (and so the ANSI code page, 936 here) from the Unix one. A
# zh_CN.UTF-8 locale of the folder's own serves where the system has none generated.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf-\?8'; then
  if [[ ! -d $folder/wine/locale/zh_CN.UTF-8 ]]; then
    mkdir -p "$folder/wine/locale"
    localedef -i zh_CN -f UTF-8 "$folder/wine/locale/zh_CN.UTF-8" ||
      { echo "wine-run: cannot make the zh_CN.UTF-8 locale (Debian package locales)" >&2; exit 2; }
  fi
  export LOCPATH=$folder/wine/locale
fi
# Only Wine's processes get the locale (this shell may not know the folder's own).
unset LC_ALL LC_CTYPE LC_MESSAGES LANGUAGE
locale_env=(env LANG=zh_CN.UTF-8)
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  "${locale_env[@]}" "$wine" wineboot --init >/dev/null 2>&1
  "$wineserver" -w 2>/dev/null || true
fi
# The skin's two families, 微软雅黑 and 宋体, are Windows fonts no Linux machine has. Wine is
# pointed at the fonts the Linux build draws them with (the program's alias file, as fontconfig
# resolves it here), as font replacements of the prefix, so both builds draw the same glyphs.
# Redone when the resolution changes (fonts installed or removed).
aliases=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/res/fonts/aliases.conf
if command -v fc-match >/dev/null && [[ -f $aliases ]]; then
  replacements=()
  for family in 微软雅黑 宋体; do
    to=$(FONTCONFIG_FILE=$aliases fc-match -f '%{family[0]}' "$family" 2>/dev/null || true)
    [[ -n $to ]] && replacements+=("$family=$to")
  done
  if [[ ${#replacements[@]} -gt 0 &&
    $(cat "$WINEPREFIX/.mrvq-font-replacements" 2>/dev/null) != "${replacements[*]}" ]]; then
    for r in "${replacements[@]}"; do
      "${locale_env[@]}" "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${r%%=*}" \
        /d "${r#*=}" /f >/dev/null 2>&1
    done
    "$wineserver" -w 2>/dev/null || true
    echo "${replacements[*]}" >"$WINEPREFIX/.mrvq-font-replacements"
  fi
fi
# Windows without a display: X11 when there is one, else Wine's null driver, where windows are
# made and get their messages but nothing is shown (the browser control's tests host it in a
# window of their own). Without it no window can be made without X.
if [[ $(cat "$WINEPREFIX/.mrvq-graphics" 2>/dev/null) != x11,null ]]; then
  "${locale_env[@]}" "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11,null /f \
    >/dev/null 2>&1
  "$wineserver" -w 2>/dev/null || true
  echo x11,null >"$WINEPREFIX/.mrvq-graphics"
fi
flock -u 9
exec 9>&-

# The wineserver and Wine's own services (services.exe, explorer.exe, rpcss...) outlive the
# program by a few seconds. Started by the program they would inherit the caller's output and
# hold ctest's pipe open that long, so they are started here with no descriptor of the
# caller's: wineboot finds them running or starts them, then the program joins them.
"${locale_env[@]}" "$wine" wineboot </dev/null >/dev/null 2>&1 || true
exec "${locale_env[@]}" "$wine" "$@"
