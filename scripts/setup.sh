#!/bin/sh
# Installs what tavrinox needs to build, test and run, from Debian packages.
# Safe to run again: when everything is present it only checks and returns.
set -e
PACKAGES="g++ cmake make ninja-build pkg-config libgtest-dev libsdl2-dev ffmpeg
binutils-m68k-linux-gnu pasmo python3 libpng-dev xvfb xauth xdotool x11-apps
libx11-dev clang libclang-rt-14-dev"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "error: missing packages:$missing (run this script as root)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends $missing
fi
