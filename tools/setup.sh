#!/usr/bin/env bash
# Shared by ./run and ./test: installs the Debian packages the project needs and builds one
# configuration. Usage: tools/setup.sh BUILD_DIR [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake g++ make pkg-config clang libclang-rt-14-dev
  libsdl2-dev libepoxy-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  zlib1g-dev libmeshoptimizer-dev libstb-dev libfreetype-dev libfontconfig-dev
  fonts-dejavu-core fonts-dejavu-extra
  libsdl2-mixer-dev libasound2-dev libmp3lame-dev libgtk-3-dev fonts-ipafont-gothic xvfb xauth
  xdotool x11-xserver-utils openbox desktop-file-utils libglib2.0-bin xscreensaver xscreensaver-gl
  googletest libgtest-dev libgmock-dev libbenchmark-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build_dir=$1; shift
cmake -S . -B "$build_dir" "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
