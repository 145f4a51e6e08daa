#!/usr/bin/env bash
# The Windows stage: cross-compiles the tree for 64-bit Windows with MinGW-w64
# (build/windows) and runs its checks under Wine in a fresh, throw-away Wine
# prefix: the DLL's export, import and section tables, a LoadLibrary host
# replaying the golden trajectories, the DISCON adapter on parameter set
# files, and whatever else the Windows build's
# CTest holds. scripts/test.sh runs it as its last stage.
#
#   OSTREL_WINDOWS_BUILD  build folder of the Windows tree (default build/windows)
#   OSTREL_LINUX_BUILD    Linux build whose ostrel-replay the Windows one is
#                         compared with; configured (Release) if new, and its
#                         ostrel-replay brought up to date (default build/gcc-release)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/install-windows-deps.sh

build=${OSTREL_WINDOWS_BUILD:-build/windows}
linux_build=${OSTREL_LINUX_BUILD:-build/gcc-release}
jobs=$(nproc)

echo "=== $build (x86_64-w64-mingw32, tests under Wine)"

# The Linux ostrel-replay (and library) the Windows one must agree with, byte for byte.
[ -f "$linux_build/CMakeCache.txt" ] || cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$linux_build" -j "$jobs" --target ostrel-replay >/dev/null

# Wine without a display and without its messages, in a prefix of its own.
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/ostrel-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
stop_wine() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap stop_wine EXIT
trap 'exit 130' INT TERM
started=$(date +%s%N)
# Make the prefix and let every task of its first start finish (the server
# ends when they have); a program started meanwhile may hang.
wine wineboot -i </dev/null >/dev/null 2>&1
wineserver -w
# Then one server and one set of Wine services for the whole run, started
# here with their output discarded: a program under test starts in a few
# hundredths of a second, and no Wine service holds a test's output pipe open.
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1
echo "Wine prefix ready in $(( ($(date +%s%N) - started) / 1000000 )) ms"

toolchain=()  # given once: a configured build keeps it
[ -f "$build/CMakeCache.txt" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
cmake -S . -B "$build" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DOSTREL_LINUX_BUILD="$(realpath -m "$linux_build")" >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
cd "$build"
# A test process that Wine fails to start under load dies at once with no
# output; a failed test runs again on its own, up to three times, and is
# named, while one that keeps failing fails the stage.
ctest --output-on-failure -j "$jobs" --timeout 300 && exit 0
echo "=== Windows build: running the failed tests again, alone"
ctest --rerun-failed --repeat until-pass:3 --output-on-failure --timeout 300
