#!/usr/bin/env bash
# Installs what building, testing and running Ostrel need and a fresh machine
# may lack (Debian packages). As root it installs them with apt-get; otherwise
# it names the packages to install and fails.
set -euo pipefail

packages=(
  cmake g++ make binutils clang libclang-rt-14-dev   # build: gcc and clang
  googletest libgtest-dev libgmock-dev                # tests
  libbenchmark-dev valgrind                           # benchmarks
  python3                                             # generator scripts, Python binding
  libcli11-dev python3-matplotlib                     # options of ostrel-sim and ostrel-replay; plots (for /usr/bin/python3)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "Ostrel needs these Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
