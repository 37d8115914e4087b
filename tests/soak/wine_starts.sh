#!/usr/bin/env bash
# Starts the .exe files under Wine many times, as the tests start them, and counts the runs that
# ended without a word: Wine failing before the program is loaded ends with status 1 and prints
# nothing (its own error line is hidden by WINEDEBUG=-all). Each start is a whole run: the patch
# and the restore in turn, on a tiny stand-in game. Not part of the test command: thousands of
# starts take a quarter of an hour.
#   wine_starts.sh <folder of ouo-patch.exe and ouo-restore.exe> [starts, default 4000]
set -euo pipefail
exe_folder=$(cd "$1" && pwd)
starts=${2:-4000}
root=$(mktemp -d)
. "$(dirname "$0")/../../scripts/wine.sh"
wine_environment "$root/wine"
trap 'wine_stop; rm -rf "$root"' EXIT
wine_start no-z
make_game "$root/d/Quorlan Games" "English"
mkdir -p "$root/d/Tools"
cp "$exe_folder/ouo-patch.exe" "$exe_folder/ouo-restore.exe" "$root/d/Tools/"
printf 'translation' >"$root/d/Tools/LocalizedText_en_us.bin"
add_drive "$WINEPREFIX" d "$root/d"

silent=0 failed=0
for i in $(seq "$starts"); do
  program=$([ $((i % 2)) -eq 1 ] && echo ouo-patch.exe || echo ouo-restore.exe)
  status=0
  wine64 "D:\\Tools\\$program" </dev/null >"$root/out" 2>"$root/err" || status=$?
  if [ "$status" -ne 0 ]; then
    if [ ! -s "$root/out" ] && [ ! -s "$root/err" ]; then
      silent=$((silent + 1))
      echo "start $i ($program): status $status without a word"
    else
      failed=$((failed + 1))
      echo "start $i ($program): status $status"
      cat "$root/out" "$root/err"
    fi
  fi
done
echo "$starts starts: $silent ended without a word, $failed failed with a report"
[ "$silent" -eq 0 ] && [ "$failed" -eq 0 ]
