#!/usr/bin/env bash
# The program in a real terminal (tmux): the notice shows as Chinese characters, and a path with
# Chinese characters typed at the prompt reaches the swap unchanged.
#   OUO_RUNNER=native|wine OUO_PROGRAM=<ouo-patch or ouo-patch.exe> console_test.sh
set -euo pipefail
: "${OUO_RUNNER:?}" "${OUO_PROGRAM:?}"

root=$(mktemp -d)
session="ouo-console-$$"
# A tmux server of its own, which knows nothing of other sessions and their environment.
tmux() { command tmux -L "$session" "$@"; }
cleanup() {
  tmux kill-server 2>/dev/null || true
  if [ "$OUO_RUNNER" = wine ]; then WINEPREFIX="$root/prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true; fi
  rm -rf "$root"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $1"
  echo "--- screen:"
  tmux capture-pane -p -t "$session" 2>/dev/null || true
  exit 1
}

data="$root/d/遊戲/Quorlan Games/Tarnwick/live/PatcherData/PatchableFiles/GamePlayData"
mkdir -p "$data" "$root/d/Tools"
printf 'original' >"$data/LocalizedText_en_us.bin"
printf 'new text' >"$root/d/Tools/LocalizedText_en_us.bin"
cp "$OUO_PROGRAM" "$root/d/Tools/"

export WINEPREFIX="$root/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
if [ "$OUO_RUNNER" = wine ]; then
  /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
  /usr/lib/wine/wineserver -w
  rm -f "$WINEPREFIX/dosdevices/z:"
  command="/usr/lib/wine/wine64 'D:\\Tools\\$(basename "$OUO_PROGRAM")'"
else
  mkdir -p "$WINEPREFIX/dosdevices"
  ln -s "$root/c" "$WINEPREFIX/dosdevices/c:"
  command="'$root/d/Tools/$(basename "$OUO_PROGRAM")'"
fi
ln -s "$root/d" "$WINEPREFIX/dosdevices/d:"

# Waits until the screen shows the text, for at most 60 seconds.
wait_for() {
  for _ in $(seq 600); do
    tmux capture-pane -p -t "$session" | grep -qF "$1" && return 0
    sleep 0.1
  done
  fail "the screen never showed: $1"
}

tmux new-session -d -s "$session" -x 120 -y 40 \
  "env LANG=C.UTF-8 WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all DISPLAY= $command; echo \"exit status \$?\"; sleep 600"
wait_for "找不到Quorlan Games文件夾OuO，手動提供路徑喔，如下"
wait_for "在下面輸入Quorlan Games路徑"
tmux send-keys -t "$session" -l 'D:\遊戲\Quorlan Games'
tmux send-keys -t "$session" Enter
wait_for "exit status"
tmux capture-pane -p -t "$session" | grep -qF "完成嘍OuO" || fail "no completion line"
tmux capture-pane -p -t "$session" | grep -qF "exit status 0" || fail "non-zero exit status"
[ "$(cat "$data/LocalizedText_en_us.bin")" = "new text" ] || fail "the game's file was not replaced"
[ "$(cat "$root/d/Tools/OuO_bkup.bin")" = "original" ] || fail "the backup is wrong"
echo "1 passed, 0 failed"
