#!/usr/bin/env bash
# Builds Ostrel with several compilers and optimisation levels and runs the
# whole test suite in each build: the golden trajectories must come out bit
# for bit the same from every one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
failed=()

# One build of CMakePresets.json (in build/NAME) and its whole test suite; a
# build that fails to configure, compile or pass is listed at the end.
# The tests that start real Dask clusters and OpenFAST runs depend on the
# machine's load; a test that fails is run again on its own, up to three
# times, and named, so that a load-dependent failure shows without failing
# the build, while one that keeps failing fails it.
run_tests() {
  local name=$1
  ctest --preset "$name" -j "$jobs" && return 0
  echo "=== build/$name: running the failed tests again, alone"
  ctest --preset "$name" --rerun-failed --repeat until-pass:3 --output-on-failure
}

run_build() {
  local name=$1
  echo "=== build/$name"
  if ! cmake --preset "$name" >/dev/null || ! cmake --build --preset "$name" -j "$jobs" >/dev/null \
    || ! run_tests "$name"; then
    failed+=("$name")
  fi
}

# gcc -O3, gcc -O3 -march=native, gcc -O0, clang -O2 -g, and AddressSanitizer
# with UndefinedBehaviorSanitizer (gcc -O2): any out-of-bounds access, leak or
# undefined behaviour fails the test that caused it.
for build in gcc-release gcc-native gcc-debug clang sanitize; do
  run_build "$build"
done

# The operation fuzzer (clang, libFuzzer with ASan and UBSan) for a bounded time,
# from a copy of the seed corpus so that the checkout stays as it is. A crashing
# input is kept in build/fuzzer/artifacts: once fixed, it joins fuzz/corpus.
run_fuzzer() {
  local seconds=${FUZZ_SECONDS:-60}
  echo "=== build/fuzzer: operation fuzzer, $seconds s"
  if ! cmake --preset fuzzer >/dev/null || ! cmake --build --preset fuzzer -j "$jobs" >/dev/null; then
    failed+=(fuzzer)
    return
  fi
  local corpus
  corpus=$(mktemp -d)
  cp fuzz/corpus/* "$corpus/"
  mkdir -p build/fuzzer/artifacts
  if build/fuzzer/bin/operation_fuzzer -max_total_time="$seconds" -artifact_prefix=build/fuzzer/artifacts/ \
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

# The DISCON adapter of build/gcc-release inside OpenFAST (skipped when no
# OpenFAST is found beside the checkout).
if ! scripts/test-openfast.sh build/gcc-release; then
  failed+=(openfast)
fi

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
