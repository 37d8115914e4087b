#!/usr/bin/env bash
# A disconnected network share must not freeze the search, and any number of them must cost no
# more than one. FUSE mirrors stand in for the shares: dead ones (their server stopped) and a slow
# one (each lookup where the search looks answered after 0.3 s).
#   - one, and eight, dead drives before the game on C:;
#   - a slow drive B:, an earlier letter that holds the game too, which must win;
#   - the Wine prefix itself on a dead share: the run asks;
#   - a home folder whose 20 Proton prefixes each link drive Y: to a dead share: one bound;
#   - a home folder whose ~/Games, a Steam library and a bottle lie on a dead share: the search
#     ends, one bound for each of the three steps in which it finds prefixes and one for the
#     drives (FIND_PREFIXES_MS); it never ended before;
#   - a share whose root answers and nothing below it: in the whole run, one look below its root
#     is left waiting (strace counts them), however many places the search has there.
#   dead_drive_test.sh <ouo-patch>
# A run must end within ONE_BOUND_MS, room enough on a slow shared machine for one bound (1.5 s)
# but not for two; the figures the program meets are the benchmark's (bench/run.sh). A run that
# has not ended after HANG_GUARD seconds counts as frozen.
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/wine.sh"
. "$here/fuse_drives.sh"
if ! fuse_usable; then
  echo "skipped: needs root, /dev/fuse and Debian's python3-fusepy"
  exit 77
fi
HANG_GUARD=30
ONE_BOUND_MS=2900
FIND_PREFIXES_MS=10000

root=$(mktemp -d)
trap 'unmount_all; rm -rf "$root"' EXIT
export XDG_DATA_HOME="$root/user data"
mkdir -p "$root/tools" "$root/slow" "$root/home"
for name in d e f g h i j k games library bottle; do mkdir -p "$root/share/$name"; done
cp "$program" "$root/tools/ouo-patch"
printf 'new text' >"$root/tools/LocalizedText_en_us.bin"
add_drive "$root/prefix" c "$root/c"
on_c=$(game_file "$root/c/Program Files (x86)/Quorlan Games")
on_b=$(game_file "$root/slow/Quorlan Games")
. "$here/../support/checks.sh"
said() { if [ "$2" -eq 0 ]; then passed_check "$1"; else failed_check "$1"; fi; }

# Runs the program and checks that it ended in time with the status and words given; $1 names the
# case, then: the limit in ms, the expected status, a text the output must hold, the environment.
check_run() {
  local name=$1 limit=$2 expected=$3 expected_text=$4 start status=0 out ms
  shift 4
  start=$(date +%s%N)
  out=$(env "$@" timeout "$HANG_GUARD" "$root/tools/ouo-patch" </dev/null 2>&1) || status=$?
  ms=$((($(date +%s%N) - start) / 1000000))
  local verdict=1
  if [ "$status" -eq "$expected" ] && grep -qF "$expected_text" <<<"$out" && [ "$ms" -le "$limit" ]
  then verdict=0; fi
  said "$name: status $status after $ms ms (at most $limit): $(head -c 200 <<<"$out")" $verdict
}

# The games on C: and on the slow share, as they are before each run.
reset_games() {
  make_game "$root/c/Program Files (x86)/Quorlan Games" original
  make_game "$root/slow/Quorlan Games" original
  rm -rf "$root/tools/OuO_bkup"* "$root/tools/OuO_installed.txt" "$XDG_DATA_HOME"
}
# Says whether the game's file $2 holds the replacement, and $3 (if any) is as it was.
check_swapped() {
  local verdict=1
  if [ "$(cat "$2")" = "new text" ] && { [ -z "${3:-}" ] || [ "$(cat "$3")" = original ]; }
  then verdict=0; fi
  said "$1" $verdict
}

mount_dead_share "$root/share" "$root/dead"

add_drive "$root/prefix" d "$root/dead/d"
reset_games
check_run "one dead drive (D:)" "$ONE_BOUND_MS" 0 "完成嘍OuO" WINEPREFIX="$root/prefix"
check_swapped "one dead drive: the game on C: is swapped" "$on_c"

for letter in e f g h i j k; do add_drive "$root/prefix" "$letter" "$root/dead/$letter"; done
reset_games
check_run "eight dead drives (D: to K:)" "$ONE_BOUND_MS" 0 "完成嘍OuO" WINEPREFIX="$root/prefix"
check_swapped "eight dead drives: the game on C: is swapped" "$on_c"
for letter in d e f g h i j k; do rm "$root/prefix/dosdevices/$letter:"; done

mount_mirror "$root/slow" "$root/slow-b" 0.3 1
add_drive "$root/prefix" b "$root/slow-b"
reset_games
check_run "a slow drive (B:, 0.3 s a lookup) before C:" 20000 0 "完成嘍OuO" WINEPREFIX="$root/prefix"
check_swapped "a slow drive: its game wins over C:" "$on_b" "$on_c"
rm "$root/prefix/dosdevices/b:"

check_run "a Wine prefix on a dead share" "$ONE_BOUND_MS" 1 "在下面輸入Quorlan Games路徑" \
  WINEPREFIX="$root/dead/d"

# A home folder whose 20 Proton prefixes link drive Y: to the dead share; the game in the last.
home="$root/home"
steam="$home/.local/share/Steam"
for id in $(seq 1000 1019); do
  mkdir -p "$steam/steamapps/compatdata/$id/pfx/drive_c"
  add_drive "$steam/steamapps/compatdata/$id/pfx" c ../drive_c
  add_drive "$steam/steamapps/compatdata/$id/pfx" y "$root/dead/d"
done
in_prefix=$(game_file "$steam/steamapps/compatdata/1019/pfx/drive_c/Quorlan Games")
make_game "$steam/steamapps/compatdata/1019/pfx/drive_c/Quorlan Games" original
rm -rf "$root/tools/OuO_bkup"* "$root/tools/OuO_installed.txt" "$XDG_DATA_HOME"
check_run "20 prefixes linking one dead share" "$ONE_BOUND_MS" 0 "完成嘍OuO" HOME="$home" WINEPREFIX=
check_swapped "the game in the last Proton prefix is swapped" "$in_prefix"

# The launchers' own folders on the dead share: ~/Games, a Steam library, a bottle stored there.
ln -s "$root/dead/games" "$home/Games"
mkdir -p "$steam/steamapps" "$home/.local/share/bottles/bottles/Far"
printf '"libraryfolders" { "0" { "path" "%s" } "1" { "path" "%s" } }' "$steam" "$root/dead/library" \
  >"$steam/steamapps/libraryfolders.vdf"
printf 'Path: %s\n' "$root/dead/bottle" >"$home/.local/share/bottles/bottles/Far/placeholder.yml"
make_game "$steam/steamapps/compatdata/1019/pfx/drive_c/Quorlan Games" original
rm -rf "$root/tools/OuO_bkup"* "$root/tools/OuO_installed.txt" "$XDG_DATA_HOME"
check_run "a dead ~/Games, Steam library and bottle" "$FIND_PREFIXES_MS" 0 "完成嘍OuO" \
  HOME="$home" WINEPREFIX=
check_swapped "the game in the last Proton prefix is swapped again" "$in_prefix"

# A share whose root answers from the cache and nothing below it, at D:, and the game at E:
# (the folder that was C:): D:\Quorlan Games waits, and neither D:'s other two places nor any
# later look asks it again.
mount_dead_share_with_cached_root "$root/share/d" "$root/half-dead"
rm "$root/prefix/dosdevices/c:"
add_drive "$root/prefix" d "$root/half-dead"
add_drive "$root/prefix" e "$root/c"
reset_games
start=$(date +%s%N)
status=0
WINEPREFIX="$root/prefix" timeout "$HANG_GUARD" strace -f -o "$root/trace" \
  -e trace=stat,lstat,newfstatat,statx "$root/tools/ouo-patch" </dev/null >"$root/out" 2>&1 ||
  status=$?
ms=$((($(date +%s%N) - start) / 1000000))
looks_below_root=$(grep -cE '"d:/' "$root/trace" || true)
looks_left_waiting=$(grep -E '"d:/' "$root/trace" | grep -vc ' = ' || true)
verdict=1
if [ "$status" -eq 0 ] && [ "$looks_below_root" -eq 1 ] && [ "$looks_left_waiting" -eq 1 ] &&
  [ "$ms" -le "$ONE_BOUND_MS" ]; then verdict=0; fi
said "a share silent below its root: $looks_below_root look(s) below it, $looks_left_waiting left waiting, status $status after $ms ms" $verdict
check_swapped "a share silent below its root: the game on E: is swapped" "$on_c"
rm "$root/prefix/dosdevices/d:" "$root/prefix/dosdevices/e:"
add_drive "$root/prefix" c "$root/c"

checks_done
