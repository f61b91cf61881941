#!/usr/bin/env bash
# Installs the Debian packages the program needs to build, run and be tested, skipping those
# already installed. Uses sudo when not run as root.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config clang-format
  libgtk-3-dev libglib2.0-dev libcairo2-dev libpango1.0-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev
  libcurl4-openssl-dev libssl-dev libminizip-dev zlib1g-dev libpugixml-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # running the program and its end-to-end tests without a desktop
  xvfb openbox xdotool wmctrl x11-utils imagemagick dbus-daemon dbus-x11 trayer xcompmgr
  # the message boxes' icons, and the tests' reference text drawing
  adwaita-icon-theme pango1.0-tools
  fonts-wqy-microhei fonts-wqy-zenhei
  # the tray tests' StatusNotifierItem host and reference menu (GLib's D-Bus and GTK from Python)
  python3-gi gir1.2-gtk-3.0
  # the desktop entries' readers: their validator, GLib's launcher, systemd's autostart generator
  desktop-file-utils libglib2.0-bin systemd
  # the Wayland boss-key tests: the desktop portal's front end (a test back end of ours behind it)
  xdg-desktop-portal
  # fuzzing (clang with libFuzzer) and the benchmarks' baselines
  clang libclang-rt-14-dev zip unzip curl
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "setup: installing ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
