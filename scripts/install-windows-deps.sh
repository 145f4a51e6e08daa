#!/usr/bin/env bash
# Installs what the Windows build and its checks need and a fresh machine may
# lack: the MinGW-w64 cross compiler and Wine (Debian packages). As root it
# installs them with apt-get; otherwise it names the packages and fails.
# Kept apart from install-deps.sh: together they are several hundred MB.
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64  # cross compiler, objdump
  wine64 wine                                           # runs the Windows programs; wine has the launcher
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
  echo "The Windows build needs these Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
