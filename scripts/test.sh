#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test: the unit and end-to-end
# tests (under a virtual X display), the same core tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a short run of each fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

bash scripts/setup.sh

echo "== build (tests, real backend)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"

echo "== tests"
# Tests of the real backend each start a virtual X display of their own
# (tests/support/own-display.sh), so they run in parallel without sharing focus.
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600

echo "== sanitizer build (core and simulated backend)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVO_WITH_QT=OFF -DTARVO_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600

echo "== fuzzers (short runs)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVO_WITH_QT=OFF -DTARVO_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
seconds=${TARVO_FUZZ_SECONDS:-10}
for fuzzer in build-fuzz/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus="$root/build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  cp -n "$root/fuzz/corpus/${name#fuzz_}"/* "$corpus"/ 2>/dev/null || true
  echo "-- $name (${seconds}s)"
  "$fuzzer" -max_total_time="$seconds" -print_final_stats=0 "$corpus" 2>&1 | tail -n 2
done
echo "== all tests passed"
