#!/usr/bin/env bash
# A SIGKILL keeps the page cache, so the kill test cannot see a missing flush. This records the
# calls of a whole run (the backup, the two records, the index of the copies, the user's copy of
# the original, which is the game's file under a second name, then the game's file) with strace
# and checks their order; then of a run after a game update, and of a run that keeps the older
# backup aside, and of one that only mends the user's copy; and of a first run whose user's folder
# lies on another volume (/dev/shm, where it is a file system of its own).
#   flush_order_test.sh <ouo-patch>
set -euo pipefail
program=$1
here=$(dirname "$0")
. "$here/../../scripts/wine.sh"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
linux_stand_in "$root" "$program"
make_game "$root/d/Quorlan Games" original
printf 'new text' >"$root/d/Tools/LocalizedText_en_us.bin"

game=$(game_file "$root/d/Quorlan Games")
. "$here/../support/checks.sh"

traced_run() {
  strace -f -y -s 4096 -o "$root/trace" \
    -e trace=open,openat,write,copy_file_range,sendfile,fallocate,fsync,fdatasync,rename,renameat,renameat2,link,linkat \
    "$root/d/Tools/ouo-patch" >/dev/null
}

# what, the renames the run makes: the run swapped, in the order the checker reads (which says why
# when it does not).
check_run() {
  if [ "$(cat "$game")" = "new text" ] &&
    /usr/bin/python3 "$here/check_flush_order.py" "$root/trace" "$2"; then
    passed_check "$1"
  else
    failed_check "$1"
  fi
}

traced_run
# The backup, the user's copy of the original (a second name of the game's file), the records of
# what was installed (beside the program and the user's own), the index of the user's copies, and
# the game's file.
check_run "a first run" 6
printf 'updated by the game' >"$game"
traced_run
# The new backup, the user's copy of it, the index, and the game's file; the records know the
# text, and the user's folder keeps the older backup.
check_run "a run after a game update" 4
rm -rf "$XDG_DATA_HOME"
printf 'updated again' >"$game"
traced_run
# The older backup kept aside, which the user's folder no longer holds, and a copy of it made there;
# the new backup, the user's copy of the game's file, the user's record, the index, and the game's
# file.
check_run "a run after a game update that keeps the older backup aside" 7
rm -f "$XDG_DATA_HOME"/ouo-patch/originals/*.bin
traced_run
# Only the user's copy, made again from the backup: the game holds the text already.
check_run "a run that mends the user's copy" 1
# With the user's folder on another volume, where no second name can be given: the user's copy is
# a copy, renamed into place and flushed before the game's file is replaced.
other=$(mktemp -d -p /dev/shm)
trap 'rm -rf "$root" "$other"' EXIT
if [ "$(stat -c %d "$other")" != "$(stat -c %d "$root")" ]; then
  export XDG_DATA_HOME="$other/user data"
  printf 'original' >"$game"
  rm "$root/d/Tools/OuO_bkup.bin" "$root/d/Tools/OuO_installed.txt"
  traced_run
  check_run "a first run with the user's folder on another volume" 6
else
  echo "skipped: a first run with the user's folder on another volume (/dev/shm is no file system of its own here)"
fi
checks_done
