#!/usr/bin/env bash
# A replacement rewritten while a run is under way (an unpacker still writing it, a sync client
# putting a newer copy in its place): the record of installed translations lists exactly what is
# in the game's file, however the rewrite falls. strace slows every fsync down, which widens the
# run into seconds; the replacement is rewritten while the backup is being flushed, in place and
# by a rename, and while the game's new file is being flushed, after the copy: a fingerprint taken
# from the replacement then, and not from the bytes written, would name bytes never installed.
#   rewritten_replacement_test.sh <ouo-patch>
set -euo pipefail
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
. "$(dirname "$0")/../../scripts/wine.sh"
linux_stand_in "$root" "$1"
mkdir -p "$root/ref"
game=$(game_file "$root/d/Quorlan Games")
head -c 4M /dev/urandom >"$root/ref/english"
head -c 4M /dev/urandom >"$root/ref/first"
head -c 4M /dev/urandom >"$root/ref/second"
. "$(dirname "$0")/../support/checks.sh"

# The fingerprint of a file as the record writes it: size, XXH64 of the first 64 KiB, of all.
fingerprint() {
  printf '%s %s %s' "$(stat -c %s "$1")" "$(head -c 65536 "$1" | xxhsum -H1 | cut -d' ' -f1)" \
    "$(xxhsum -H1 "$1" | cut -d' ' -f1)"
}

cases=("the backup|in place" "the backup|by a rename" "the game's file|by a rename")
for case in "${cases[@]}"; do
  flushed=${case%%|*}
  how=${case#*|}
  if [ "$flushed" = "the backup" ]; then
    new_file="$root/d/Tools/.OuO_bkup.bin.*.ouo-partial"
  else
    new_file="$(dirname "$game")/.LocalizedText_en_us.bin.*.ouo-partial"
  fi
  make_game "$root/d/Quorlan Games" ""
  cp "$root/ref/english" "$game"
  cp "$root/ref/first" "$root/d/Tools/LocalizedText_en_us.bin"
  rm -rf "$root/d/Tools/OuO_"* "$XDG_DATA_HOME"
  strace -f -o /dev/null -e trace=fsync -e inject=fsync:delay_enter=700000 \
    "$root/d/Tools/ouo-patch" >"$root/out" 2>&1 &
  run=$!
  # The new file is there and being flushed: for the backup, the run reads the replacement later,
  # or has read it already; for the game's file, the run has copied the replacement into it.
  seen=no
  for _ in $(seq 500); do
    compgen -G "$new_file" >/dev/null && { seen=yes; break; }
    sleep 0.01
  done
  # Without the new file seen, the rewrite would come at no known moment of the run.
  what="rewritten $how while $flushed is flushed"
  if [ "$seen" = no ]; then
    failed_check "$what: the run never showed the new file"
    wait "$run" || true
    continue
  fi
  if [ "$how" = "in place" ]; then
    cat "$root/ref/second" >"$root/d/Tools/LocalizedText_en_us.bin"
  else
    cp "$root/ref/second" "$root/d/Tools/new.tmp"
    mv "$root/d/Tools/new.tmp" "$root/d/Tools/LocalizedText_en_us.bin"
  fi
  status=0
  wait "$run" || status=$?
  in_game=$(fingerprint "$game")
  recorded=$(grep -v '^#' "$root/d/Tools/OuO_installed.txt" || true)
  if [ "$status" -eq 0 ] && [ "$recorded" = "$in_game" ] && cmp -s "$root/ref/english" "$root/d/Tools/OuO_bkup.bin"; then
    passed_check "$what: the record lists the game's file, $in_game"
  else
    failed_check "$what: status $status, the record lists \"$recorded\", the game holds $in_game: $(cat "$root/out")"
  fi
done
checks_done
