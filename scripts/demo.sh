#!/usr/bin/env bash
# Shows the tool at work: builds the Linux programs, sets up demo/ as a Wine prefix whose drive C:
# holds a game below "C:\Program Files (x86)\Quorlan Games" and whose drive D: holds the tools with
# a replacement text file, runs the tool again with the same and with a newer translation, asks for
# a game it cannot find, puts the original back with ouo-restore, then installs a new version
# from a new folder, deletes the old one, and puts the original back from the new folder; and
# shows the files each time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh linux
cmake --preset native >/dev/null
cmake --build --preset native --target ouo-patch ouo-restore -j "$(nproc)" >/dev/null
. scripts/wine.sh

demo="$PWD/demo"
rm -rf "$demo"
# The record that every tool folder of the user shares, kept in the demo's own folder here.
export XDG_DATA_HOME="$demo/user data"
mkdir -p "$demo/drive_c" "$demo/drive_d/Tools"
add_drive "$demo/prefix" c "$demo/drive_c"
add_drive "$demo/prefix" d "$demo/drive_d"
make_game "$demo/drive_c/Program Files (x86)/Quorlan Games" $'The original English text of the game\n'
game=$(game_file "$demo/drive_c/Program Files (x86)/Quorlan Games")
printf '遊戲的繁體中文文字\n' >"$demo/drive_d/Tools/LocalizedText_en_us.bin"
cp build/native/ouo-patch build/native/ouo-restore "$demo/drive_d/Tools/"

tools=Tools
show() {
  echo "  game's file (...\\GamePlayData\\LocalizedText_en_us.bin): $(cat "$game")"
  local backup="$demo/drive_d/$tools/OuO_bkup.bin" shown
  shown=$(printf '%-43s' "(D:\\$tools\\OuO_bkup.bin):")
  if [ -f "$backup" ]; then
    echo "  backup      $shown $(cat "$backup")"
  else
    echo "  backup      $shown (none)"
  fi
}

echo "Before:"
show
echo
echo "\$ WINEPREFIX=demo/prefix demo/drive_d/Tools/ouo-patch"
WINEPREFIX="$demo/prefix" "$demo/drive_d/Tools/ouo-patch"
echo "(exit status $?)"
echo
echo "After:"
show
echo
echo "A second run installs the same text again and keeps the original in the backup:"
WINEPREFIX="$demo/prefix" "$demo/drive_d/Tools/ouo-patch"
show
echo
echo "A newer version of the translation: the backup still keeps the game's original, since"
echo "OuO_installed.txt beside the tool says that the text in the game is one it installed:"
printf '遊戲的繁體中文文字，第二版\n' >"$demo/drive_d/Tools/LocalizedText_en_us.bin"
WINEPREFIX="$demo/prefix" "$demo/drive_d/Tools/ouo-patch"
show
echo
echo "With the game in a place the search does not look, the tool asks for the folder."
echo "Here the answers come from standard input: first a wrong path, then the right one. The game"
echo "has updated its English text meanwhile: the tool cannot tell which English is the original, so"
echo "it saves the new one and keeps the older backup as OuO_bkup.1.bin:"
mkdir -p "$demo/drive_d/Games"
mv "$demo/drive_c/Program Files (x86)/Quorlan Games" "$demo/drive_d/Games/"
game=$(game_file "$demo/drive_d/Games/Quorlan Games")
printf 'The game updated its English text\n' >"$game"
printf 'D:\\nowhere\nD:\\Games\\Quorlan Games\n' |
  WINEPREFIX="$demo/prefix" "$demo/drive_d/Tools/ouo-patch" 2>&1
echo "(exit status $?)"
show
echo
echo "The way back: ouo-restore puts the backup over the game's file (it finds the game the same"
echo "way, and asks here too), and keeps the backup:"
printf 'D:\\Games\\Quorlan Games\n' | WINEPREFIX="$demo/prefix" "$demo/drive_d/Tools/ouo-restore" 2>&1
echo "(exit status $?)"
show
echo
echo "Chinese again from D:\\Tools; then a new version unpacked into a new folder, D:\\Tools 2,"
echo "installed from there, and the old folder deleted. The new folder keeps the English too (from"
echo "the copy of the original that the tool keeps in the user's folder, here"
echo "demo/user data/ouo-patch/originals), so its ouo-restore brings it back:"
printf 'D:\\Games\\Quorlan Games\n' | WINEPREFIX="$demo/prefix" "$demo/drive_d/Tools/ouo-patch" 2>&1
mkdir -p "$demo/drive_d/Tools 2"
cp build/native/ouo-patch build/native/ouo-restore "$demo/drive_d/Tools 2/"
printf '遊戲的繁體中文文字，第三版\n' >"$demo/drive_d/Tools 2/LocalizedText_en_us.bin"
tools="Tools 2"
printf 'D:\\Games\\Quorlan Games\n' | WINEPREFIX="$demo/prefix" "$demo/drive_d/Tools 2/ouo-patch" 2>&1
show
rm -rf "$demo/drive_d/Tools"
printf 'D:\\Games\\Quorlan Games\n' | WINEPREFIX="$demo/prefix" "$demo/drive_d/Tools 2/ouo-restore" 2>&1
echo "(exit status $?)"
show
