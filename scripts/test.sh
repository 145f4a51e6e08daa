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
# AddressSanitizer and UndefinedBehaviorSanitizer (gcc -O2): any out-of-bounds
# access, leak or undefined behaviour fails the test that caused it.
run_build sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_SANITIZE=ON

# The operation fuzzer (clang, libFuzzer with ASan and UBSan) for a bounded time,
# from a copy of the seed corpus so that the checkout stays as it is. A crashing
# input is kept in build/fuzzer/artifacts: once fixed, it joins fuzz/corpus.
run_fuzzer() {
  local seconds=${FUZZ_SECONDS:-60}
  echo "=== build/fuzzer: operation fuzzer, $seconds s"
  cmake -S . -B build/fuzzer -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DOSTREL_BUILD_FUZZERS=ON -DOSTREL_BUILD_TESTS=OFF -DOSTREL_BUILD_TOOLS=OFF \
    -DOSTREL_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build build/fuzzer -j "$jobs" --target operation_fuzzer >/dev/null
  local corpus
  corpus=$(mktemp -d)
  cp fuzz/corpus/* "$corpus/"
  mkdir -p build/fuzzer/artifacts
  if build/fuzzer/fuzz/operation_fuzzer -max_total_time="$seconds" -artifact_prefix=build/fuzzer/artifacts/ \
    "$corpus" 2>build/fuzzer/fuzzer.log; then
    grep -E '^Done [0-9]+ runs' build/fuzzer/fuzzer.log || true
  else
    tail -n 40 build/fuzzer/fuzzer.log >&2
    echo "The fuzzer found a failing input: build/fuzzer/artifacts/" >&2
    failed+=(fuzzer)
  fi
  rm -rf "$corpus"
}
run_fuzzer

# Last stage: the Windows DLLs and tools, cross-compiled with MinGW-w64 and
# checked under Wine (both installed when missing); the Linux reference for
# the replay comparison is build/gcc-release from above.
if ! scripts/test-windows.sh; then
  failed+=(windows)
fi

if [ ${#failed[@]} -ne 0 ]; then
  echo "Tests failed in: ${failed[*]}" >&2
  exit 1
fi
echo "All builds passed."
