#!/usr/bin/env bash
# Prepares a Windows cross-build folder: scripts/setup-windows.sh <folder> [x86_64|i686]
#
# Installs the Debian packages of the MinGW-w64 build (compiler, zlib, Wine), then builds the
# libraries Debian has no MinGW build of (minizip, pugixml, GoogleTest, curl with Schannel) from
# Debian's own source packages, static, into <folder>/deps/<arch>/prefix. The source packages
# come through apt-get source with a source list, package lists and cache inside
# <folder>/deps/apt: the system's source lists, package lists and cache are neither read nor
# written. Each library is built once per folder; a later run finds its stamp and reuses it.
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

# Unpacks one source package (the newest the lists name) and echoes its folder.
fetch() {
  local package=$1 version
  local v
  version=
  for v in $(apt-cache "${apt_opts[@]}" showsrc "$package" | awk '/^Version:/ {print $2}'); do
    if [[ -z $version ]] || dpkg --compare-versions "$v" gt "$version"; then version=$v; fi
  done
  [[ -n $version ]] || { echo "setup-windows: no source package $package" >&2; exit 1; }
  local folder=$src/$package-$version
  if [[ ! -f $folder/.unpacked ]]; then
    rm -rf "$folder" "$src/tmp-$package"
    mkdir -p "$src/tmp-$package"
    (cd "$src/tmp-$package" && apt-get "${apt_opts[@]}" source -qq "$package=$version" >/dev/null 2>&1) ||
      { echo "setup-windows: apt-get source $package=$version failed" >&2; exit 1; }
    mv "$(find "$src/tmp-$package" -mindepth 1 -maxdepth 1 -type d)" "$folder"
    rm -rf "$src/tmp-$package"
    touch "$folder/.unpacked"
  fi
  echo "$folder"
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

mkdir -p "$deps/$arch/build"
# minizip's package builds with autotools; a small CMake project of ours builds its sources.
minizip=$(fetch minizip)
build minizip "$minizip" "$root/cmake/deps/minizip" -DMINIZIP_SOURCE_DIR="$minizip"
pugixml=$(fetch pugixml)
build pugixml "$pugixml" "$pugixml" -DPUGIXML_BUILD_TESTS=OFF
googletest=$(fetch googletest)
build googletest "$googletest" "$googletest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
curl=$(fetch curl)
build curl "$curl" "$curl" -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DHTTP_ONLY=ON \
  -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DCURL_USE_LIBSSH2=OFF \
  -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_ZLIB=ON \
  -DCURL_DISABLE_LDAP=ON -DPICKY_COMPILER=OFF
echo "setup-windows: $arch libraries ready in $prefix"
