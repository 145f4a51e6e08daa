#!/usr/bin/env bash
# Rewrites tests/data/golden_*.csv from the current control law. Review the
# diff before committing: every changed bit is a changed controller.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/main -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/main --target generate_golden >/dev/null
build/main/bin/generate_golden tests/data
