#!/bin/sh
# Sets up the machine, builds everything and runs every test.
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
cd build
ctest -j"$(nproc)" --output-on-failure --timeout 1200
