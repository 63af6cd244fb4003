#!/bin/sh
# Sets up the machine, builds everything and runs every test; then the
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer (all but
# the long ones) and a few seconds of each fuzz target.
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
(cd build && ctest -j"$(nproc)" --output-on-failure --timeout 1200)
scripts/sanitize.sh
scripts/fuzz.sh 5
