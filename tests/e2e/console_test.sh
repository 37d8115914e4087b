#!/usr/bin/env bash
# The program in a real terminal (tmux): the notice shows as Chinese characters; a path on a
# drive that is made while the prompt waits is found; and a path with Chinese characters typed at
# the prompt reaches the swap unchanged.
#   OUO_RUNNER=native|wine OUO_PROGRAM=<ouo-patch or ouo-patch.exe> console_test.sh
set -euo pipefail
: "${OUO_RUNNER:?}" "${OUO_PROGRAM:?}"

root=$(mktemp -d)
export XDG_DATA_HOME="$root/user data"
socket="ouo-console-$$"
session=first
. "$(dirname "$0")/../../scripts/wine.sh"
# A tmux server of its own, which knows nothing of other sessions and their environment.
tmux() { command tmux -L "$socket" "$@"; }
cleanup() {
  tmux kill-server 2>/dev/null || true
  if [ "$OUO_RUNNER" = wine ]; then wine_stop; fi
  rm -rf "$root"
}
trap cleanup EXIT

passed=0
ok() {
  echo "ok: $1"
  passed=$((passed + 1))
}

fail() {
  echo "FAILED: $1"
  echo "--- screen:"
  tmux capture-pane -p -t "$session" 2>/dev/null || true
  exit 1
}

make_game "$root/d/遊戲/Quorlan Games" original
game=$(game_file "$root/d/遊戲/Quorlan Games")
mkdir -p "$root/later/Quorlan Games"
mkdir -p "$root/d/Tools"
printf 'new text' >"$root/d/Tools/LocalizedText_en_us.bin"
cp "$OUO_PROGRAM" "$root/d/Tools/"

wine_environment "$root/prefix"
if [ "$OUO_RUNNER" = wine ]; then
  wine_start no-z
  command="setarch -R $WINE_LOADER 'D:\\Tools\\$(basename "$OUO_PROGRAM")'"
else
  add_drive "$WINEPREFIX" c "$root/c"
  command="'$root/d/Tools/$(basename "$OUO_PROGRAM")'"
fi
add_drive "$WINEPREFIX" d "$root/d"

# Waits until the screen shows the text, for at most 60 seconds.
wait_for() {
  for _ in $(seq 600); do
    tmux capture-pane -p -t "$session" | grep -qF "$1" && return 0
    sleep 0.1
  done
  fail "the screen never showed: $1"
}

# tmux starts the program with the environment of its own server: the run's is given in full.
variables=$(wine_variables "$WINEPREFIX" | sed "s/.*/'&'/" | tr '\n' ' ')
tmux new-session -d -s "$session" -x 120 -y 40 \
  "env LANG=C.UTF-8 $variables $command; echo \"exit status \$?\"; sleep 600"
wait_for "找不到Quorlan Games文件夾OuO，手動提供路徑喔，如下"
wait_for "在下面輸入Quorlan Games路徑"
# Drive L: does not exist yet: refused. Made while the prompt waits, it is there for the next line.
tmux send-keys -t "$session" -l 'L:\Quorlan Games'
tmux send-keys -t "$session" Enter
wait_for "不行不行再來"
add_drive "$WINEPREFIX" l "$root/later"
tmux send-keys -t "$session" -l 'L:\Quorlan Games'
tmux send-keys -t "$session" Enter
wait_for "DEST DNE"
[ "$(tmux capture-pane -p -t "$session" | grep -c '不行不行再來')" -eq 1 ] ||
  fail "the drive made while the prompt waited was not seen"
ok "a line typed at the console is refused, and a drive made while the prompt waits is seen"
wait_for "exit status"
# The game's file is missing there: the run ends without writing anything below L:.
[ -z "$(ls -A "$root/later/Quorlan Games")" ] || fail "the run wrote below L:"
ok "a run without the game's file writes nothing below the folder typed"

# Again, without L:, with a Chinese path typed at the prompt.
rm "$WINEPREFIX/dosdevices/l:"
session=second
tmux new-session -d -s "$session" -x 120 -y 40 \
  "env LANG=C.UTF-8 $variables $command; echo \"exit status \$?\"; sleep 600"
wait_for "在下面輸入Quorlan Games路徑"
tmux send-keys -t "$session" -l 'D:\遊戲\Quorlan Games'
tmux send-keys -t "$session" Enter
wait_for "exit status"
tmux capture-pane -p -t "$session" | grep -qF "完成嘍OuO" || fail "no completion line"
tmux capture-pane -p -t "$session" | grep -qF "exit status 0" || fail "non-zero exit status"
ok "a Chinese path typed at the console ends in the completion line and status 0"
[ "$(cat "$game")" = "new text" ] || fail "the game's file was not replaced"
[ "$(cat "$root/d/Tools/OuO_bkup.bin")" = "original" ] || fail "the backup is wrong"
ok "the game's file is replaced and its original kept as the backup"
echo "$passed passed, 0 failed"
