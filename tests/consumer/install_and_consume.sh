#!/usr/bin/env bash
# install_and_consume.sh CHECK: installs a build of Ostrel into a temporary
# prefix and uses it as a project outside the tree would. CHECK is one of
#   paths       the installed files hold no path of the source or build tree
#   cmake       a CMake project finds the package, replays golden trajectories
#               and reads the installed built-in parameter set
#   pkg-config  C hosts compiled with pkg-config's flags replay them too
#   tools       the installed ostrel-replay and ostrel-sim find their library
#               and plot script in the prefix
# CTest gives the build through the environment: OSTREL_BUILD_DIR,
# OSTREL_SOURCE_DIR, OSTREL_CC, OSTREL_CXX, OSTREL_CMAKE, OSTREL_GENERATOR,
# OSTREL_CONSUMER_FLAGS (flags every consumer needs, e.g. the sanitizers'),
# OSTREL_C_API (1 when the build has the C API), OSTREL_GOLDEN_FILES and the
# build's install folders OSTREL_INSTALL_BINDIR, _LIBDIR, _INCLUDEDIR, _DATADIR.
set -euo pipefail

check=${1:?usage: install_and_consume.sh paths|cmake|pkg-config|tools}
here=$(cd "$(dirname "$0")" && pwd)
read -r -a consumer_flags <<<"${OSTREL_CONSUMER_FLAGS:-}"
read -r -a golden_files <<<"$OSTREL_GOLDEN_FILES"

work=$(mktemp -d "${TMPDIR:-/tmp}/ostrel-consumer.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
bindir=$prefix/$OSTREL_INSTALL_BINDIR
libdir=$prefix/$OSTREL_INSTALL_LIBDIR
datadir=$prefix/$OSTREL_INSTALL_DATADIR
includedir=$prefix/$OSTREL_INSTALL_INCLUDEDIR
"$OSTREL_CMAKE" --install "$OSTREL_BUILD_DIR" --prefix "$prefix" >"$work/install.log"

# The paths of the source or build tree that a file names.
tree_paths() {
  local tree pattern
  for tree in "$OSTREL_SOURCE_DIR" "$OSTREL_BUILD_DIR"; do
    pattern=$(printf '%s' "$tree" | sed 's/[][\.*^$+?(){}|]/\\&/g')
    grep -aoE "${pattern}[A-Za-z0-9_./+-]*" "$1" || true
  done | sort -u
}

# A source file of the tree, named by the sanitizers' reports or an assertion.
is_source_file() {
  [[ $1 =~ \.(c|cpp|h|hpp)$ ]] && [[ $1 != "$OSTREL_BUILD_DIR"/* ]] && [ -f "$1" ]
}

check_paths() {
  # Debugging information and diagnostics may name source files; nothing else
  # may name a place in the source or build tree.
  local found=0 file text path
  while IFS= read -r -d '' file; do
    text=$file
    if [ "$(head -c 4 "$file" | tr -d '\0')" = $'\177ELF' ] || [[ $file == *.a ]]; then
      text=$work/stripped
      strip --strip-debug -o "$text" "$file"
    fi
    while IFS= read -r path; do
      if [ -n "$path" ] && ! is_source_file "$path"; then
        echo "${file#"$prefix"/} names $path" >&2
        found=1
      fi
    done < <(tree_paths "$text")
  done < <(find "$prefix" -type f -print0)
  [ "$found" -eq 0 ] || exit 1
  echo "$(find "$prefix" -type f | wc -l) installed files, none names a place in $OSTREL_SOURCE_DIR or $OSTREL_BUILD_DIR"
}

check_cmake() {
  "$OSTREL_CMAKE" -S "$here/cmake_package" -B "$work/build" -G "$OSTREL_GENERATOR" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
    -DCMAKE_C_COMPILER="$OSTREL_CC" -DCMAKE_CXX_COMPILER="$OSTREL_CXX" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="${consumer_flags[*]}" \
    -DCMAKE_CXX_FLAGS="-O2 -march=native -ffast-math -ffp-contract=fast ${consumer_flags[*]}" \
    -DCMAKE_EXE_LINKER_FLAGS="${consumer_flags[*]}" \
    -DWITH_C_API="$OSTREL_C_API" >"$work/configure.log" || { cat "$work/configure.log" >&2; exit 1; }
  grep -F "Ostrel " "$work/configure.log"
  local found_dir
  found_dir=$(sed -n 's/^Ostrel_DIR:PATH=//p' "$work/build/CMakeCache.txt")
  if [ "$found_dir" != "$libdir/cmake/Ostrel" ]; then
    echo "find_package(Ostrel) took $found_dir, not the installed $libdir/cmake/Ostrel" >&2
    exit 1
  fi
  # The version file: a project that needs the next major version is refused.
  if "$OSTREL_CMAKE" -S "$here/cmake_package" -B "$work/next-major" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DREQUIRED_VERSION=2.0 >"$work/next-major.log" 2>&1; then
    echo "find_package(Ostrel 2.0) accepted the installed version" >&2
    exit 1
  fi
  grep -qF 'requested version "2.0"' "$work/next-major.log" || { cat "$work/next-major.log" >&2; exit 1; }
  echo "find_package(Ostrel 2.0): refused"
  "$OSTREL_CMAKE" --build "$work/build" -j 4 >"$work/build.log" || { cat "$work/build.log" >&2; exit 1; }
  "$work/build/replay_with_core" "${golden_files[@]}"
  for golden in "${golden_files[@]}"; do
    "$work/build/replay_exported_records" "$golden"
  done
  "$work/build/load_adapter"
  "$work/build/read_parameters" "$datadir/ostrel/ostrel-builtin.toml"
  if [ "$OSTREL_C_API" = 1 ]; then
    "$work/build/c_api_instance" "${golden_files[@]}"
  fi
}

check_pkg_config() {
  export PKG_CONFIG_LIBDIR=$libdir/pkgconfig PKG_CONFIG_PATH=
  local module
  for module in Ostrel_win64 ostrel; do
    [ "$module" = Ostrel_win64 ] || [ "$OSTREL_C_API" = 1 ] || continue
    if [ "$(pkg-config --variable=libdir "$module")" != "$libdir" ] \
      || [ "$(pkg-config --variable=includedir "$module")" != "$includedir" ]; then
      echo "$module.pc: libdir $(pkg-config --variable=libdir "$module"), includedir" \
        "$(pkg-config --variable=includedir "$module"); installed in $libdir and $includedir" >&2
      exit 1
    fi
  done
  echo "Ostrel_win64 $(pkg-config --modversion Ostrel_win64): $(pkg-config --cflags --libs Ostrel_win64)"
  # shellcheck disable=SC2046 # pkg-config's flags are words
  "$OSTREL_CC" -std=c99 -O2 "${consumer_flags[@]}" -I"$here" $(pkg-config --cflags Ostrel_win64) \
    "$here/replay_exported_records.c" "$here/golden_rows.c" -o "$work/replay_exported_records" \
    $(pkg-config --libs Ostrel_win64) -Wl,-rpath,"$libdir"
  for golden in "${golden_files[@]}"; do
    "$work/replay_exported_records" "$golden"
  done
  if [ "$OSTREL_C_API" = 1 ]; then
    echo "ostrel $(pkg-config --modversion ostrel): $(pkg-config --cflags --libs ostrel)"
    # shellcheck disable=SC2046
    "$OSTREL_CC" -std=c99 -O2 "${consumer_flags[@]}" -I"$here" $(pkg-config --cflags ostrel) \
      -DOSTREL_PACKAGE_VERSION="\"$(pkg-config --modversion ostrel)\"" \
      "$here/c_api_instance.c" "$here/golden_rows.c" -o "$work/c_api_instance" \
      $(pkg-config --libs ostrel) -Wl,-rpath,"$libdir"
    "$work/c_api_instance" "${golden_files[@]}"
  fi
}

check_tools() {
  local input=$work/measurements.csv
  printf 'RotorSpeed,WindSpeed\n4.5,9\n4.6,9.5\n5.2,14\n' >"$input"
  "$bindir/ostrel-replay" "$input" >"$work/by_default.csv"
  "$bindir/ostrel-replay" "$input" --lib "$libdir/libOstrel_win64.so" >"$work/installed.csv"
  cmp "$work/by_default.csv" "$work/installed.csv"
  "$bindir/ostrel-replay" --help >"$work/replay-help.txt"
  grep -qF "$libdir/libOstrel_win64.so" "$work/replay-help.txt" || {
    echo "the installed ostrel-replay does not take $libdir/libOstrel_win64.so by default" >&2
    exit 1
  }
  echo "ostrel-replay: the installed library by default"
  "$bindir/ostrel-sim" --help >"$work/sim-help.txt"
  grep -qF "$datadir/ostrel/plot_sim.py" "$work/sim-help.txt" || {
    echo "the installed ostrel-sim does not take $datadir/ostrel/plot_sim.py as its plot script" >&2
    exit 1
  }
  "$bindir/ostrel-sim" --wind-constant 9 --duration 2 --out "$work/sim" --no-plot --quiet
  echo "ostrel-sim: ran; plot script $datadir/ostrel/plot_sim.py"
}

case $check in
  paths) check_paths ;;
  cmake) check_cmake ;;
  pkg-config) check_pkg_config ;;
  tools) check_tools ;;
  *) echo "unknown check: $check" >&2; exit 2 ;;
esac
