#!/bin/sh
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in ./build-fuzz and runs each for SECONDS
# (default 5) from its seeds in fuzz/corpus/TARGET. New inputs are kept in
# build-fuzz/corpus/TARGET for the next run; an input that fails is saved
# in build-fuzz/findings/ and ends the script with a failure.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -e
cd "$(dirname "$0")/.."
seconds=${1:-5}
[ $# -gt 0 ] && shift
targets=${*:-options input_script rom_set misses m68k z80 ym2610}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRINOX_FUZZ=ON \
  -DTAVRINOX_TESTS=OFF -DTAVRINOX_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzzers
# The file targets write and fsync small files, in a scratch folder removed
# at the end; memory-backed files are faster.
base=/tmp
if [ -w /dev/shm ]; then base=/dev/shm; fi
TMPDIR=$(mktemp -d "$base/tavrinox-fuzz.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
mkdir -p build-fuzz/findings
log=build-fuzz/fuzz.log
for target in $targets; do
  mkdir -p "build-fuzz/corpus/$target"
  # -close_fd_mask=2 silences what the code under test prints; the
  # fuzzer's and the sanitizers' reports still come through.
  status=0
  "build-fuzz/fuzz/${target}_fuzz" -max_total_time="$seconds" -close_fd_mask=2 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/findings/$target-" "build-fuzz/corpus/$target" "fuzz/corpus/$target" \
    >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "error: fuzz target $target failed (status $status); the input is in build-fuzz/findings/" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz: $target: $runs inputs in ${seconds}s, no finding"
done
