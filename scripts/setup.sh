#!/usr/bin/env bash
# Installs what building, running and testing Tarvo needs on Debian 12.
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev
  qt6-base-dev libgl-dev libx11-dev
  libmpv-dev libsdl2-dev libavformat-dev libavcodec-dev libavutil-dev
  ffmpeg mpv
  xvfb xauth xdotool x11-utils
  fonts-liberation fonts-dejavu-core
  imagemagick
  openbox
  desktop-file-utils appstream lintian librsvg2-bin shared-mime-info dpkg-dev fakeroot file
  retroarch retroarch-dev libswscale-dev libswresample-dev libfreetype-dev libfontconfig-dev
  dbus
  nasm g++-mingw-w64-x86-64-posix zip unzip xz-utils
  binutils-mingw-w64-x86-64 wine64
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
