#!/usr/bin/env bash
# The main job: builds the controller library and runs the example host on it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/main -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/main -j "$(nproc)" >/dev/null
build/main/examples/minimal_host build/main/src/libOstrel_win64.so "$@"
