#!/usr/bin/env bash
# A replacement rewritten while a run is under way (an unpacker still writing it, a sync client
# putting a newer copy in its place): the record of installed translations lists exactly what is
# in the game's file, however the rewrite falls. strace slows every fsync and every kernel copy
# down, which widens the run into seconds. The run writes every new file first, then flushes them.
# The replacement is rewritten by a rename as the backup's new file appears (the run reads the
# replacement later, or has read it already) and as the game's new file appears (the run copies the
# replacement it opened), and in place once the game's new file holds the whole replacement, while
# the new files are flushed: a fingerprint taken from the replacement then, and not from the bytes
# written, would name bytes never installed.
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

cases=("the backup's new file appears|by a rename" "the game's new file appears|by a rename"
  "the game's new file is whole|in place")
for case in "${cases[@]}"; do
  moment=${case%%|*}
  how=${case#*|}
  new_file="$(dirname "$game")/.LocalizedText_en_us.bin.*.ouo-partial"
  size=0
  case $moment in
    "the backup's new file appears") new_file="$root/d/Tools/.OuO_bkup.bin.*.ouo-partial" ;;
    "the game's new file is whole") size=$(stat -c %s "$root/ref/first") ;;
  esac
  make_game "$root/d/Quorlan Games" ""
  cp "$root/ref/english" "$game"
  cp "$root/ref/first" "$root/d/Tools/LocalizedText_en_us.bin"
  rm -rf "$root/d/Tools/OuO_"* "$XDG_DATA_HOME"
  strace -f -o /dev/null -e trace=fsync,copy_file_range -e inject=fsync:delay_enter=700000 \
    -e inject=copy_file_range:delay_exit=300000 \
    "$root/d/Tools/ouo-patch" >"$root/out" 2>&1 &
  run=$!
  seen=no
  for _ in $(seq 500); do
    while IFS= read -r file; do
      if [ -f "$file" ] && [ "$(stat -c %s "$file")" -ge "$size" ]; then seen=yes; fi
    done < <(compgen -G "$new_file" || true)
    [ "$seen" = yes ] && break
    sleep 0.01
  done
  # Without the new file seen, the rewrite would come at no known moment of the run.
  what="rewritten $how when $moment"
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
# The restore checks the backup, then copies it into the game: a backup that another program
# rewrites in place between the two never goes in. The copy's bytes are checked as they are
# written: the restore says that the file changed, and the game keeps its file; the next restore
# takes the user's copy.
cp "$(dirname "$1")/ouo-restore" "$root/d/Tools/"
cp "$root/ref/english" "$game"
cp "$root/ref/first" "$root/d/Tools/LocalizedText_en_us.bin"
rm -rf "$root/d/Tools/OuO_"* "$XDG_DATA_HOME"
"$root/d/Tools/ouo-patch" >/dev/null
strace -f -o /dev/null -e trace=copy_file_range -e inject=copy_file_range:delay_enter=700000 \
  "$root/d/Tools/ouo-restore" >"$root/out" 2>&1 &
run=$!
seen=no
for _ in $(seq 500); do
  if compgen -G "$(dirname "$game")/.LocalizedText_en_us.bin.*.ouo-partial" >/dev/null; then
    seen=yes
    break
  fi
  sleep 0.01
done
what="the backup rewritten in place while the restore copies it"
if [ "$seen" = yes ]; then
  cat "$root/ref/second" >"$root/d/Tools/OuO_bkup.bin"
  status=0
  wait "$run" || status=$?
  if [ "$status" -eq 1 ] && cmp -s "$root/ref/first" "$game" &&
    grep -qF "$root/d/Tools/OuO_bkup.bin: 檔案在複製的時候被改了" "$root/out"; then
    passed_check "$what: refused, the game's file as it was"
  else
    failed_check "$what: status $status: $(cat "$root/out")"
  fi
  if "$root/d/Tools/ouo-restore" >"$root/out" 2>&1 && cmp -s "$root/ref/english" "$game"; then
    passed_check "$what, then a restore from the user's copy"
  else
    failed_check "$what, then a restore: $(cat "$root/out")"
  fi
else
  failed_check "$what: the restore never showed the game's new file"
  wait "$run" || true
fi
checks_done
