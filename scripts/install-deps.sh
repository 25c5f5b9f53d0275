#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the show need, if any are missing:
# clang and its runtime libraries build the fuzz targets (-fsanitize=fuzzer; python3 makes
# some of their seeds), Xvfb gives the window tests an X server (Mesa draws there, xdotool
# types their keys, ImageMagick's import reads their windows back), dpkg-dev and file let
# CPack work out the .deb's library dependencies, emscripten builds the web player and
# chromium tests it headless.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libsamplerate0-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev
  libxmp-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libfreetype-dev fonts-dejavu-core
  console-data clang-format
  clang libclang-rt-14-dev python3
  xvfb xauth xdotool libgl1-mesa-dri imagemagick
  dpkg-dev file
  emscripten chromium
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi
# sudo drops the environment, so the setting goes on the command itself.
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
