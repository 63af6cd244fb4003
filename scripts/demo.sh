#!/bin/sh
# Sets up the machine, builds tavrinox and our own demo ROM set, and runs
# the demo headless for 600 frames with the timing report, writing frame
# 599 to build/demo-599.png and the sound to build/demo.wav.
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
CV_TIMING=1 build/tavrinox --rom-path build/demo-roms/game --bios-path build/demo-roms/system \
  --headless --frames 600 --screenshot 599:build/demo-599.png --wav build/demo.wav "$@"
