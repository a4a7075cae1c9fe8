#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test: the direction of the folder
# dependencies, the unit and end-to-end tests (under a virtual X display), the same core tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, the real backend's tests under the
# same sanitizers, the self-contained core with its checks, and a short run of each fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

bash scripts/setup.sh

echo "== folder dependencies"
bash scripts/check-deps.sh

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

# The real backend (Qt, libmpv with its wake-up callback from mpv's own thread, SDL2) under
# AddressSanitizer and UBSan. ThreadSanitizer reports races inside Qt and FFmpeg, which are not
# built for it, on every run. Leaks are left to the core run above: the desktop libraries keep
# allocations of their own until the process ends.
echo "== sanitizer build (real backend)"
cmake -S . -B build-asan-qt -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVO_WITH_QT=ON -DTARVO_SANITIZE=ON >/dev/null
cmake --build build-asan-qt -j "$jobs" --target test_qt
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan-qt --output-on-failure -j "$jobs" --timeout 600 -L qt

# The real backend and its tests build with clang as well as with gcc (no run: the same code
# ran above).
echo "== clang build (real backend tests)"
CC=clang CXX=clang++ cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVO_WITH_QT=ON >/dev/null
cmake --build build-clang -j "$jobs" --target test_qt

# The self-contained core: FFmpeg and FreeType built from Debian's sources (cached in
# build/deps/), linked statically with the C++ runtime, and its own checks (tests/static).
echo "== self-contained core (static libraries, tests/static)"
step_start=$SECONDS
bash scripts/deps.sh linux build
cmake -S . -B build-static -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_WITH_QT=OFF -DTARVO_STATIC_CORE=ON >/dev/null
cmake --build build-static -j "$jobs" --target tarvo_libretro test_static
ctest --test-dir build-static --output-on-failure -j "$jobs" --timeout 600 -L static
echo "self-contained core: $((SECONDS - step_start)) s"

# The core and the tools for Windows, built with mingw-w64 against FFmpeg and FreeType built
# from Debian's sources (scripts/deps.sh, cached), and their tests as Windows runs them: under
# wine, headless, against the Linux programs above.
echo "== Windows build and tests under wine"
step_start=$SECONDS
JOBS=$jobs bash scripts/windows-build.sh
ctest --test-dir build-windows --output-on-failure -j "$jobs" --timeout 900
echo "Windows build and tests: $((SECONDS - step_start)) s"

# The packages of both systems' cores, made as a player's download is, then unpacked and played.
echo "== core packages"
step_start=$SECONDS
JOBS=$jobs bash scripts/core-packages.sh
cmake --build build-static -j "$jobs" --target test_static
ctest --test-dir build-static --output-on-failure --timeout 900 -L packages
echo "core packages: $((SECONDS - step_start)) s"

echo "== fuzzers (short runs)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVO_WITH_QT=OFF -DTARVO_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
seconds=${TARVO_FUZZ_SECONDS:-10}
for fuzzer in build-fuzz/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus="$root/build-fuzz/corpus/$name"
  # Crash files go to a scratch folder of the build, never into the source tree.
  artifacts="$root/build-fuzz/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  cp -n "$root/fuzz/corpus/${name#fuzz_}"/* "$corpus"/ 2>/dev/null || true
  echo "-- $name (${seconds}s)"
  log="$root/build-fuzz/$name.log"
  if ! "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/" \
      "$corpus" >"$log" 2>&1; then
    cat "$log"
    echo "$name failed: the input that shows it is in $artifacts" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units|^Done ' "$log" || tail -n 1 "$log"
done
echo "== all tests passed"
