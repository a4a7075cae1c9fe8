#!/usr/bin/env bash
# Sets up a fresh machine, builds Tarvo, puts the demo game beside the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target tarvo
bash demo/generate.sh build/bin
exec build/bin/tarvo "$@"
