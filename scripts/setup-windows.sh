#!/usr/bin/env bash
# Prepares a Windows cross-build folder: scripts/setup-windows.sh <folder> [x86_64|i686]
#
# Installs the Debian packages of the MinGW-w64 build (compiler, zlib, Wine), then builds the
# libraries Debian has no MinGW build of (minizip, pugixml, GoogleTest, curl with Schannel,
# libpng, pixman and cairo) from Debian's own source packages, static, into
# <folder>/deps/<arch>/prefix. The source packages come through apt-get source with a source
# list, package lists and cache inside <folder>/deps/apt: the system's source lists, package
# lists and cache are neither read nor written. Each library is built once per folder; a later
# run finds its stamp and reuses it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
[[ $# -ge 1 ]] || { echo "usage: $0 <build-folder> [x86_64|i686]" >&2; exit 2; }
mkdir -p "$1"
dir=$(cd "$1" && pwd)
arch=${2:-x86_64}
case $arch in
  x86_64) compiler=g++-mingw-w64-x86-64-posix cc=gcc-mingw-w64-x86-64-posix wine=wine64 ;;
  i686) compiler=g++-mingw-w64-i686-posix cc=gcc-mingw-w64-i686-posix wine=wine32 ;;
  *) echo "setup-windows: the architecture is x86_64 or i686, not $arch" >&2; exit 2 ;;
esac

# -- Debian packages
packages=(cmake ninja-build pkg-config dpkg-dev debian-archive-keyring locales "$compiler" "$cc"
  libz-mingw-w64-dev)
if [[ $arch == i686 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  # wine32 is an i386 package; this script does not change the system's architectures.
  echo "setup-windows: no i386 architecture, so no wine32: the i686 tests cannot run here" >&2
else
  packages+=("$wine")
fi
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "setup-windows: installing ${missing[*]}"
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# -- Debian's source packages, through an apt configuration of this folder's own
deps=$dir/deps
apt=$deps/apt
src=$deps/src
prefix=$deps/$arch/prefix
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d" "$src" "$prefix"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
# The mirror this machine's own lists use; MRVQ_DEBIAN_MIRROR names another.
mirror=${MRVQ_DEBIAN_MIRROR:-http://deb.debian.org}
cat >"$apt/sources.list" <<LIST
deb-src [signed-by=$keyring] $mirror/debian bookworm main
deb-src [signed-by=$keyring] $mirror/debian bookworm-updates main
deb-src [signed-by=$keyring] $mirror/debian-security bookworm-security main
LIST
apt_opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
  -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
if ! compgen -G "$apt/lists/*Sources*" >/dev/null; then
  apt-get "${apt_opts[@]}" update -qq
fi

jobs=$(nproc)
toolchain=$root/cmake/mingw-w64-$arch.cmake

# Unpacks one source package and echoes its folder: the newest version the lists name that the
# mirror serves (a mirror may lag behind the security lists by a version).
fetch() {
  local package=$1 version folder
  local versions
  versions=$(apt-cache "${apt_opts[@]}" showsrc "$package" | awk '/^Version:/ {print $2}' |
    sort -u | sort -r -V)
  [[ -n $versions ]] || { echo "setup-windows: no source package $package" >&2; exit 1; }
  for version in $versions; do
    folder=$src/$package-$version
    [[ -f $folder/.unpacked ]] && { echo "$folder"; return 0; }
  done
  for version in $versions; do
    folder=$src/$package-$version
    rm -rf "$folder" "$src/tmp-$package"
    mkdir -p "$src/tmp-$package"
    if (cd "$src/tmp-$package" && apt-get "${apt_opts[@]}" source -qq "$package=$version" >/dev/null 2>&1); then
      mv "$(find "$src/tmp-$package" -mindepth 1 -maxdepth 1 -type d)" "$folder"
      rm -rf "$src/tmp-$package"
      touch "$folder/.unpacked"
      echo "$folder"
      return 0
    fi
    echo "setup-windows: apt-get source $package=$version failed, trying an older version" >&2
  done
  # The mirror serves none of them whole (it may lack a Debian diff): the newest version's
  # upstream tarball alone, checked against the checksum its .dsc gives, then unpacked.
  version=${versions%%$'\n'*}
  folder=$src/$package-$version
  rm -rf "$folder" "$src/tmp-$package"
  mkdir -p "$src/tmp-$package"
  (cd "$src/tmp-$package" &&
    apt-get "${apt_opts[@]}" source -qq --download-only "$package=$version" >/dev/null 2>&1 || true)
  local orig dsc
  dsc=$(find "$src/tmp-$package" -maxdepth 1 -name '*.dsc' | head -1)
  orig=$(find "$src/tmp-$package" -maxdepth 1 -name '*.orig.tar.*' | head -1)
  if [[ -n $dsc && -n $orig ]] &&
    awk '/^Checksums-Sha256:/ {on = 1; next} /^[^ ]/ {on = 0} on {print $1 "  " $3}' "$dsc" |
    grep " $(basename "$orig")\$" | (cd "$src/tmp-$package" && sha256sum -c --quiet -); then
    echo "setup-windows: $package=$version without its Debian changes (the mirror lacks them)" >&2
    mkdir -p "$folder"
    tar -xf "$orig" -C "$folder" --strip-components=1
    rm -rf "$src/tmp-$package"
    touch "$folder/.unpacked"
    echo "$folder"
    return 0
  fi
  rm -rf "$src/tmp-$package"
  echo "setup-windows: no version of $package could be fetched" >&2
  exit 1
}

# Configures, builds and installs one CMake project into the prefix, unless its stamp says
# this source package is there already: build <name> <source package folder> <CMake project>
# [CMake options...]
build() {
  local name=$1 package=$2 source=$3
  shift 3
  local stamp=$prefix/.built-$name
  # The stamp names the package, the options and the toolchain (and CMake projects of ours)
  # the library was built with.
  local want
  want="$(basename "$package") $arch $* $(cat "$root"/cmake/mingw-w64*.cmake \
    "$root"/cmake/deps/*/CMakeLists.txt | sha1sum | cut -c1-12)"
  [[ -f $stamp && $(cat "$stamp") == "$want" ]] && return 0
  echo "setup-windows: building $(basename "$package") for $arch"
  local work=$deps/$arch/build/$name
  rm -rf "$work"
  cmake -S "$source" -B "$work" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DMRVQ_WIN_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$work.log" 2>&1 &&
    cmake --build "$work" -j"$jobs" >>"$work.log" 2>&1 &&
    cmake --install "$work" >>"$work.log" 2>&1 ||
    { echo "setup-windows: building $name failed, see $work.log" >&2; tail -20 "$work.log" >&2; exit 1; }
  echo "$want" >"$stamp"
}

# Configures, builds and installs one autotools project into the prefix, unless its stamp says
# this source package is there already: autobuild <name> <source package folder> <subfolder to
# build and install> [configure options...]. The packages' configure scripts are used as
# shipped: make is kept from running autoconf or automake again (Debian's patches may leave
# configure.ac newer than configure).
autobuild() {
  local name=$1 package=$2 sub=$3
  shift 3
  local stamp=$prefix/.built-$name
  local want
  want="$(basename "$package") $arch $* $("$cc_triple" --version | head -1)"
  [[ -f $stamp && $(cat "$stamp") == "$want" ]] && return 0
  echo "setup-windows: building $(basename "$package") for $arch"
  local work=$deps/$arch/build/$name
  local noauto=(ACLOCAL=: AUTOCONF=: AUTOMAKE=: AUTOHEADER=:)
  rm -rf "$work"
  mkdir -p "$work"
  (cd "$work" &&
    PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:/usr/$triple/lib/pkgconfig" PKG_CONFIG_PATH= \
      CC="$cc_triple" CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" CFLAGS="-O2" \
      "$package/configure" --host="$triple" --prefix="$prefix" --disable-shared --enable-static \
      "$@" &&
    make -C "$sub" -j"$jobs" "${noauto[@]}" &&
    make -C "$sub" install "${noauto[@]}" &&
    { [[ $sub == . ]] || make install-pkgconfigDATA "${noauto[@]}" 2>/dev/null || true; }) \
    >"$work.log" 2>&1 ||
    { echo "setup-windows: building $name failed, see $work.log" >&2; tail -20 "$work.log" >&2; exit 1; }
  echo "$want" >"$stamp"
}

triple=$arch-w64-mingw32
cc_triple=$triple-gcc-posix
mkdir -p "$deps/$arch/build"

# The sources first, one after another (apt-get shares its lists), then three lanes of builds
# at once: configure scripts run on one core, so a small machine is kept busy by another lane.
minizip=$(fetch minizip)
pugixml=$(fetch pugixml)
googletest=$(fetch googletest)
curl=$(fetch curl)
libpng=$(fetch libpng1.6)
pixman=$(fetch pixman)
cairo=$(fetch cairo)

lanes=()
(
  # minizip's package builds with autotools; a small CMake project of ours builds its sources.
  build minizip "$minizip" "$root/cmake/deps/minizip" -DMINIZIP_SOURCE_DIR="$minizip"
  build pugixml "$pugixml" "$pugixml" -DPUGIXML_BUILD_TESTS=OFF
  build googletest "$googletest" "$googletest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
) &
lanes+=($!)
(
  build curl "$curl" "$curl" -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DHTTP_ONLY=ON \
    -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DCURL_USE_LIBSSH2=OFF \
    -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_ZLIB=ON \
    -DCURL_DISABLE_LDAP=ON -DPICKY_COMPILER=OFF
) &
lanes+=($!)
# Drawing: cairo with its image and win32 surfaces and PNG files, over pixman and libpng. No
# fontconfig, FreeType or GLib: text is drawn by the platform (GDI+) on Windows.
(
  build libpng "$libpng" "$libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON
  autobuild pixman "$pixman" pixman --disable-gtk --disable-libpng --disable-openmp
  autobuild cairo "$cairo" src --enable-win32 --enable-win32-font --enable-png --without-x \
    --disable-xlib --disable-xlib-xrender --disable-xcb --disable-ft --disable-fc --disable-gobject \
    --disable-script --disable-interpreter --disable-trace --disable-ps --disable-pdf --disable-svg \
    --disable-gl --disable-egl --disable-glx --disable-wgl --disable-quartz --disable-valgrind \
    --disable-symbol-lookup --disable-full-testing
) &
lanes+=($!)
failed=0
for lane in "${lanes[@]}"; do
  wait "$lane" || failed=1
done
[[ $failed -eq 0 ]] || exit 1
echo "setup-windows: $arch libraries ready in $prefix"
