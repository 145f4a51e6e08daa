#!/bin/sh
# Runs a Windows program under Wine without a display and without Wine's own
# messages: the emulator through which CTest runs the Windows build's
# programs. WINEPREFIX names the Wine prefix (scripts/test-windows.sh makes a
# fresh one); without it a prefix per user in the temporary folder is used,
# and made on first use.
set -e
: "${WINEPREFIX:=${TMPDIR:-/tmp}/ostrel-wine-$(id -u)}"
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  # several tests may start at once on a new prefix: one of them boots it
  flock "$WINEPREFIX/.boot.lock" sh -c \
    '[ -f "$WINEPREFIX/system.reg" ] || { wine wineboot -i && wineserver -w; } </dev/null >/dev/null 2>&1'
fi

# Wine services started by this program's start inherit its output and may
# outlive it, holding CTest's pipe open for a few seconds after it ends;
# scripts/test-windows.sh starts them beforehand, with their output discarded.
exec wine "$@"
