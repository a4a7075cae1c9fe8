#!/usr/bin/env bash
# Builds the core and the tools for Windows in build-windows/: mingw-w64 against FFmpeg and
# FreeType built from Debian's sources (scripts/deps.sh, cached there).
#   bash scripts/windows-build.sh [TARGET...]    (every target when none is named)
# JOBS sets the parallel jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-$(nproc)}

bash scripts/deps.sh windows build-windows
# The Windows tests hold the files against the Linux programs of build/.
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DTARVO_LINUX_BUILD="$root/build" >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build build-windows -j "$jobs" "${targets[@]}"
