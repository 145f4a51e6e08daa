#!/usr/bin/env bash
# Builds Ostrel with several compilers and optimisation levels and runs the
# whole test suite in each build: the golden trajectories must come out bit
# for bit the same from every one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
failed=()

run_build() {
  local name=$1
  shift
  echo "=== build/$name"
  cmake -S . -B "build/$name" "$@" >/dev/null
  cmake --build "build/$name" -j "$jobs" >/dev/null
  if ! (cd "build/$name" && ctest --output-on-failure -j "$jobs"); then
    failed+=("$name")
  fi
}

run_build gcc-release -DCMAKE_BUILD_TYPE=Release
run_build gcc-native -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS=-march=native -DCMAKE_CXX_FLAGS=-march=native
run_build gcc-debug -DCMAKE_BUILD_TYPE=Debug
run_build clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

if [ ${#failed[@]} -ne 0 ]; then
  echo "Tests failed in: ${failed[*]}" >&2
  exit 1
fi
echo "All builds passed."
