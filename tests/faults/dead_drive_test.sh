#!/usr/bin/env bash
# A disconnected network drive must not freeze the search. FUSE mirrors stand in for the shares:
# (and the Wine prefix itself on a dead share must not freeze it either)
# dead ones (their server stopped) at D: (and E:, F:), the game on C:; and a slow one (each lookup
# where the search looks, its root and the folders in it, answered after 0.3 s) at B:, an earlier
# letter that holds the game too, which must win.
#   dead_drive_test.sh <ouo-patch>
# A run that does not end within HANG_GUARD seconds counts as frozen; the figures that a run must
# meet are the benchmark's (bench/run.sh).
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

root=$(mktemp -d)
trap 'unmount_all; rm -rf "$root"' EXIT
mkdir -p "$root/tools" "$root/share" "$root/slow"
cp "$program" "$root/tools/ouo-patch"
printf 'new text' >"$root/tools/LocalizedText_en_us.bin"
add_drive "$root/prefix" c "$root/c"
on_c=$(game_file "$root/c/Program Files (x86)/Quorlan Games")
on_b=$(game_file "$root/slow/Quorlan Games")
failed=0

# Runs the program with the drives as they are linked now; checks that it ends, and swaps $2.
check_run() {
  local name=$1 swapped=$2 kept=${3:-} start status=0 out
  make_game "$root/c/Program Files (x86)/Quorlan Games" original
  make_game "$root/slow/Quorlan Games" original
  rm -f "$root/tools/OuO_bkup.bin"
  start=$(date +%s%N)
  out=$(WINEPREFIX="$root/prefix" timeout "$HANG_GUARD" "$root/tools/ouo-patch" </dev/null 2>&1) ||
    status=$?
  local ms=$((($(date +%s%N) - start) / 1000000))
  if [ "$status" -ne 0 ] || [ "$out" != "完成嘍OuO" ] || [ "$(cat "$swapped")" != "new text" ] ||
    { [ -n "$kept" ] && [ "$(cat "$kept")" != original ]; }; then
    echo "FAILED: $name: status $status after $ms ms: $out"
    failed=1
  else
    echo "ok: $name: the run ended after $ms ms and swapped the right game"
  fi
}

mount_dead_share "$root/share" "$root/dead-d"
add_drive "$root/prefix" d "$root/dead-d"
check_run "one dead drive (D:)" "$on_c"

mount_dead_share "$root/share" "$root/dead-e"
mount_dead_share "$root/share" "$root/dead-f"
add_drive "$root/prefix" e "$root/dead-e"
add_drive "$root/prefix" f "$root/dead-f"
check_run "three dead drives (D:, E:, F:)" "$on_c"
unmount_all
rm -f "$root/prefix/dosdevices/d:" "$root/prefix/dosdevices/e:" "$root/prefix/dosdevices/f:"

mount_mirror "$root/slow" "$root/slow-b" 0.3 1
add_drive "$root/prefix" b "$root/slow-b"
check_run "a slow drive (B:, 0.3 s a lookup) before C:" "$on_b" "$on_c"
unmount_all

# The Wine prefix itself on a share whose host is gone: no drive answers, and the run asks.
mount_dead_share "$root/prefix" "$root/dead-prefix"
start=$(date +%s%N)
status=0
out=$(WINEPREFIX="$root/dead-prefix" timeout "$HANG_GUARD" "$root/tools/ouo-patch" </dev/null 2>&1) ||
  status=$?
ms=$((($(date +%s%N) - start) / 1000000))
if [ "$status" -eq 1 ] && grep -q '在下面輸入Quorlan Games路徑' <<<"$out"; then
  echo "ok: a Wine prefix on a dead share: the run asked after $ms ms"
else
  echo "FAILED: a Wine prefix on a dead share: status $status after $ms ms: $out"
  failed=1
fi

[ "$failed" -eq 0 ] && echo "1 passed, 0 failed" || { echo "0 passed, 1 failed"; exit 1; }
