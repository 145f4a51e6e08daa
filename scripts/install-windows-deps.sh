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

exec "$(dirname "$0")/install-packages.sh" "The Windows build" "${packages[@]}"
