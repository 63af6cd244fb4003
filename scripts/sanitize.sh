#!/bin/sh
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer in
# ./build-asan (no benchmarks) and runs every test but the long ones, with
# leak detection (but for the tests of SDL on an X server, below). Any
# report fails the test that made it.
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRINOX_SANITIZE=ON -DTAVRINOX_BENCH=OFF >/dev/null
cmake --build build-asan -j"$(nproc)"
cd build-asan
# A failed allocation comes back as null, as it does without the sanitizer,
# so the paths that handle it are the ones tested.
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:abort_on_error=1 \
  ctest -j"$(nproc)" --output-on-failure -LE 'long|xvfb' --timeout 600
# SDL on an X server: libdbus and the video and audio drivers that SDL loads
# and unloads keep allocations for the life of the process, which no
# suppression can name once the driver is gone. Everything else of the
# sanitizers stays on for these tests.
ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1:abort_on_error=1 \
  ctest -j"$(nproc)" --output-on-failure -L xvfb --timeout 600
