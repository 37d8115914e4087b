#!/usr/bin/env bash
# One recipe for running the Windows program under Wine, and for the drives and the stand-in game
# that the tests, the benchmark and the demo set up. Source it (. scripts/wine.sh), or run one of
# its functions as a command: bash scripts/wine.sh wine_variables PREFIX

WINE_LOADER=/usr/lib/wine/wine64
WINE_SERVER=/usr/lib/wine/wineserver

# Every start of Wine goes through this, with the address space laid out without randomisation.
# Debian's wine64 has no preloader to reserve the page that Wine maps its shared user data at
# (0x7ffe0000): now and then a randomised heap lands there, and Wine ends with status 1 before the
# program is loaded. Without randomisation the heap lies well below that page.
wine_command() {
  printf '%s\n' setarch -R "$WINE_LOADER"
}

wine64() {
  setarch -R "$WINE_LOADER" "$@"
}

# The game's data folder below the publisher folder "Quorlan Games".
GAME_DATA_PATH='Tarnwick/live/PatcherData/PatchableFiles/GamePlayData'

# The environment of a Wine run in the prefix $1, one NAME=value a line: no debug output, no
# offer to install Mono or Gecko, no menu entries or file types written into the home folder, no
# display.
wine_variables() {
  printf '%s\n' "WINEPREFIX=$1" WINEDEBUG=-all 'WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d' \
    DISPLAY=
}

# Exports that environment.
wine_environment() {
  local variable
  while IFS= read -r variable; do export "${variable?}"; done < <(wine_variables "$1")
}

# Makes the prefix of the environment and starts a server for it that outlives every program, with
# Wine's own services running, all with their output sent nowhere. Otherwise the server and the
# services that a program's run starts inherit that run's output and hold it open for seconds after
# the program has ended. With "no-z", drive Z: (the whole Linux file system) is taken away, so
# that the drives are exactly those a test links.
wine_start() {
  wine64 wineboot -i >/dev/null 2>&1
  "$WINE_SERVER" -w
  if [ "${1:-}" = no-z ]; then rm -f "$WINEPREFIX/dosdevices/z:"; fi
  "$WINE_SERVER" -p >/dev/null 2>&1
  wine64 wineboot </dev/null >/dev/null 2>&1
}

wine_stop() {
  "$WINE_SERVER" -k 2>/dev/null || true
}

# Drive $2 (a lower-case letter) of the prefix $1 (Wine's, or one the Linux program reads) is the
# folder $3.
add_drive() {
  mkdir -p "$1/dosdevices"
  ln -sfn "$3" "$1/dosdevices/$2:"
}

# A machine in the folder $1 for the Linux program $2, as the fault tests set it up: a Wine-style
# prefix whose drive D: is $1/d, the program in D:\Tools, and the user's own data in $1; the
# environment of the runs is exported.
linux_stand_in() {
  mkdir -p "$1/d/Tools"
  add_drive "$1/prefix" d "$1/d"
  cp "$2" "$1/d/Tools/"
  export WINEPREFIX="$1/prefix" XDG_DATA_HOME="$1/user data"
}

# The game's text file below the install folder $1.
game_file() {
  printf '%s\n' "$1/$GAME_DATA_PATH/LocalizedText_en_us.bin"
}

# A stand-in game below the install folder $1, whose text file holds the bytes $2.
make_game() {
  mkdir -p "$1/$GAME_DATA_PATH"
  printf '%s' "$2" >"$(game_file "$1")"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  "$@"
fi
