#!/bin/sh
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer in
# ./build-asan (no benchmarks) and runs every test but the long ones, with
# leak detection. Any report fails the test that made it.
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRINOX_SANITIZE=ON -DTAVRINOX_BENCH=OFF >/dev/null
cmake --build build-asan -j"$(nproc)"
cd build-asan
# A failed allocation comes back as null, as it does without the sanitizer,
# so the paths that handle it are the ones tested.
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest -j"$(nproc)" --output-on-failure -LE long --timeout 600
