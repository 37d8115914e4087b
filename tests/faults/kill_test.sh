#!/usr/bin/env bash
# Kills the program with SIGKILL at random moments while it swaps a large file, again and again.
# After every kill the game's file must be the whole old file or the whole new one, and the
# backup a whole file too; a run that follows must succeed and clear what the killed runs left.
#   kill_test.sh <ouo-patch> [MiB, default 256] [kills, default 30]
set -euo pipefail
program=$1 mib=${2:-256} kills=${3:-30}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
. "$(dirname "$0")/../../scripts/wine.sh"
linux_stand_in "$root" "$program"
mkdir -p "$root/ref"
make_game "$root/d/Quorlan Games" ""
game=$(game_file "$root/d/Quorlan Games")
head -c "${mib}M" /dev/urandom >"$root/ref/A"
head -c "${mib}M" /dev/urandom >"$root/ref/B"
cp "$root/ref/A" "$game"

backup="$root/d/Tools/OuO_bkup.bin"
which_file() { # A, B, or "torn"
  if cmp -s "$1" "$root/ref/A"; then echo A; elif cmp -s "$1" "$root/ref/B"; then echo B; else echo torn; fi
}
other() { [ "$1" = A ] && echo B || echo A; }
now_ms() { date +%s%3N; }

# The replacement is always the file the game does not hold, so every run really swaps.
offer_replacement() { ln -f "$root/ref/$(other "$(which_file "$game")")" "$root/d/Tools/LocalizedText_en_us.bin"; }

# The shortest of three whole runs (the first reads from a cold cache, and flushes vary): a kill
# within it meets the program at work.
full_run_ms=""
for _ in 1 2 3; do
  offer_replacement
  start=$(now_ms)
  "$root/d/Tools/ouo-patch" >/dev/null
  took=$(($(now_ms) - start))
  if [ -z "$full_run_ms" ] || [ "$took" -lt "$full_run_ms" ]; then full_run_ms=$took; fi
done
echo "the shortest of three whole runs of a ${mib} MiB swap: ${full_run_ms} ms"

killed_mid_run=0 leftovers=0 passed=0
for i in $(seq "$kills"); do
  before_game=$(which_file "$game")
  before_backup=$( [ -f "$backup" ] && which_file "$backup" || echo none)
  offer_replacement
  # Spread over twice a whole run, each kill at a random moment of its own slot: the first half
  # are killed while the run copies, some later, and some runs finish.
  slot_ms=$((2 * full_run_ms / kills + 1))
  delay_ms=$(((i - 1) * slot_ms + RANDOM % slot_ms + 1)) # timeout takes 0 for never
  # timeout signals its own child only while it runs: a pid the shell already reaped may belong
  # to another test's process by then. Its status 137 says that the kill met the run.
  status=0
  timeout -s KILL "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))" \
    "$root/d/Tools/ouo-patch" >/dev/null 2>&1 || status=$?
  if [ "$status" -eq 137 ]; then killed_mid_run=$((killed_mid_run + 1)); fi

  after_game=$(which_file "$game")
  after_backup=$( [ -f "$backup" ] && which_file "$backup" || echo none)
  if [ "$after_game" = torn ] || [ "$after_backup" = torn ]; then
    echo "FAILED: kill $i after ${delay_ms} ms left game=$after_game backup=$after_backup"
    exit 1
  fi
  if [ "$after_game" != "$before_game" ] && [ "$after_game" != "$(other "$before_game")" ]; then
    echo "FAILED: kill $i: the game's file is neither the old nor the new one"; exit 1
  fi
  if [ "$after_backup" != "$before_backup" ] && [ "$after_backup" != "$before_game" ]; then
    echo "FAILED: kill $i: the backup is neither the old backup nor the game's old file"; exit 1
  fi
  partial=$(find "$root/d" -name '*.ouo-partial' | wc -l)
  leftovers=$((leftovers + partial))
  echo "ok: kill $i after ${delay_ms} ms: game $before_game -> $after_game, backup $before_backup -> $after_backup, ${partial} partial file(s) left"
  passed=$((passed + 1))
done

offer_replacement
expected=$(other "$(which_file "$game")")
"$root/d/Tools/ouo-patch" >/dev/null
[ "$(which_file "$game")" = "$expected" ] || { echo "FAILED: the run after the kills did not swap"; exit 1; }
left=$(find "$root/d" -name '*.ouo-partial' | wc -l)
[ "$left" -eq 0 ] || { echo "FAILED: $left partial file(s) left after a whole run"; exit 1; }
passed=$((passed + 1))
echo "ok: $kills kills, $killed_mid_run while the program ran, $leftovers partial file(s) seen after kills, none after the next whole run"
# Half the kills come within a whole run's time: most of those must have met the run at work.
[ "$killed_mid_run" -ge $((kills / 4)) ] ||
  { echo "FAILED: only $killed_mid_run of $kills kills met the program running"; exit 1; }
passed=$((passed + 1))
echo "ok: $killed_mid_run of $kills kills met the program running"
echo "$passed passed, 0 failed"
