#!/usr/bin/env bash
# What a swap costs, side by side with `cp` doing the same two copies with the same flush to disk
# (`cp` then `sync FILE`, twice), in paired runs whose order alternates: the Linux program and the
# Windows .exe under Wine, a first run and a later run, a large and a tiny file, with the user's
# folder of the tool on the tool's volume and on another (there against cp making the same three
# copies). Prints the median time of each side and the median of the per-pair ratios, each against
# its target; what a run reads from the disk and through its calls, what it writes, and its
# flushes; and the peak resident memory of the program for a tiny and a large file.
#   bench/run.sh [MiB, default 256] [pairs, default 15] [MiB for the memory check, default 1024]
# Builds what it runs: the programs players download (the static Linux program of
# build/release-linux, the .exe of build/windows), and build/native for the counts of bytes, whose
# interposed library reaches only a program linked to the C library at run time. Also times
# start-up on a Steam machine of 200 Proton prefixes against WINEPREFIX at the right one, and with
# one, three and eight disconnected network drives against none.
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${1:-256} pairs=${2:-15} big_mib=${3:-1024}

scripts/install-deps.sh all >/dev/null
command -v /usr/bin/time >/dev/null || { echo "bench needs /usr/bin/time (Debian package time)"; exit 1; }
cmake --preset native >/dev/null &&
  cmake --build --preset native --target ouo-patch fail_nth_call -j "$(nproc)" >/dev/null
cmake --preset release-linux >/dev/null &&
  cmake --build --preset release-linux --target ouo-patch -j "$(nproc)" >/dev/null 2>&1 ||
  { echo "bench: building build/release-linux failed" >&2; exit 1; }
byte_counter=$(find build/native -name libfail_nth_call.so | head -n 1)
cmake --preset windows >/dev/null && cmake --build --preset windows --target ouo-patch -j "$(nproc)" >/dev/null

root=$(mktemp -d)
export XDG_DATA_HOME="$root/user data"
. scripts/wine.sh
. tests/faults/fuse_drives.sh
wine_environment "$root/wine"
trap 'unmount_all; wine_stop; rm -rf "$root"' EXIT

tools="$root/d/Tools"
make_game "$root/d/Quorlan Games" ""
game=$(game_file "$root/d/Quorlan Games")
mkdir -p "$tools" "$root/ref"
add_drive "$root/prefix" d "$root/d"
cp build/release-linux/ouo-patch build/windows/ouo-patch.exe "$tools/"
cp build/native/ouo-patch "$tools/ouo-patch-counted"

now_ns() { date +%s%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Fresh files of the given size: the game holds A, the replacement is B.
make_files() {
  head -c "$1" /dev/urandom >"$root/ref/A"
  head -c "$1" /dev/urandom >"$tools/LocalizedText_en_us.bin"
}
# Before each timed run: the game holds A, and no backup, record or user's folder of the tool is
# there; for a later run, a first run has then been made by `prepare_with`. Everything reaches the
# disk before the clock starts.
state=first prepare_with=run_tool
reset() {
  cp "$root/ref/A" "$game"
  rm -rf "$tools/OuO_bkup.bin" "$tools/OuO_installed.txt" "$XDG_DATA_HOME" "$wine_users"
  if [ "$state" = later ]; then "$prepare_with"; fi
  sync
}

run_tool() { WINEPREFIX="$root/prefix" "$tools/ouo-patch" >/dev/null; }
run_exe() { wine64 'D:\Tools\ouo-patch.exe' >/dev/null; }
# Where the .exe keeps the user's folder of the tool: the prefix's own.
wine_users="$root/wine/drive_c/users/$(id -un)/AppData/Local/ouo-patch"
run_cp() {
  cp "$game" "$tools/OuO_bkup.bin" && sync "$tools/OuO_bkup.bin"
  cp "$tools/LocalizedText_en_us.bin" "$game" && sync "$game"
}
timed_ms() { reset; local s; s=$(now_ns); "$@"; echo "scale=3; ($(now_ns) - $s) / 1000000" | bc; }

# Prints: median ms of the program, median ms of the other (cp by default), median of the per-pair
# ratios.
paired() {
  local program=$1 other=${2:-run_cp} t c out=""
  for i in $(seq "$pairs"); do
    if [ $((i % 2)) -eq 1 ]; then t=$(timed_ms "$program"); c=$(timed_ms "$other")
    else c=$(timed_ms "$other"); t=$(timed_ms "$program"); fi
    out+="$t $c $(echo "scale=4; $t / $c" | bc)"$'\n'
  done
  printf '%s %s %s\n' "$(cut -d' ' -f1 <<<"${out%$'\n'}" | median)" \
    "$(cut -d' ' -f2 <<<"${out%$'\n'}" | median)" "$(cut -d' ' -f3 <<<"${out%$'\n'}" | median)"
}

report() { # label, target ratio, "program cp ratio"
  read -r t c r <<<"$3"
  local verdict="met"
  [ "$(echo "$r <= $2" | bc)" -eq 1 ] || verdict="NOT met"
  printf '%-36s program %9.1f ms   cp pair %9.1f ms   ratio %.3f (target <= %s: %s)\n' \
    "$1" "$t" "$c" "$r" "$2" "$verdict"
}

without_target() { sed 's/ (target <= (none): [A-Za-z ]*)//'; }

peak_rss_kib() { reset; WINEPREFIX="$root/prefix" /usr/bin/time -f %M "$tools/ouo-patch" 2>&1 >/dev/null | tail -n 1; }

echo "ouo-patch benchmark: $pairs paired runs, medians; $(nproc) cores, $(df -hT "$root" | awk 'NR==2 {print $2}') file system"

# Each configuration is timed as a first run (no backup, record or user's folder of the tool
# yet) and as a later run (the same version run again from the same folder, after a first run:
# the game holds the replacement already); the cp pair makes the two copies of a swap either way.
wine_start no-z
add_drive "$WINEPREFIX" d "$root/d"
for mode in first later; do
  for size in $((mib * 1024 * 1024)) 4096; do
    label=$([ "$size" = 4096 ] && echo "4 KiB" || echo "${mib} MiB")
    make_files "$size"
    state=$mode prepare_with=run_tool
    report "native, $label, $mode run" 1.00 "$(paired run_tool)"
    prepare_with=run_exe
    if [ "$size" = 4096 ]; then
      # Wine's own start costs more than the cp pair's whole work (the empty program's line):
      # reported, without a target.
      report ".exe under Wine, $label, $mode run" "(none)" "$(paired run_exe)" | without_target
    else
      report ".exe under Wine, $label, $mode run" 1.25 "$(paired run_exe)"
    fi
    state=first
  done
done
printf 'int wmain() { return 0; }\n' >"$root/empty.cpp"
x86_64-w64-mingw32-g++-posix -municode -static -O2 "$root/empty.cpp" -o "$root/d/Tools/empty.exe"
run_empty() { wine64 'D:\Tools\empty.exe'; }
report "an empty .exe under Wine" "(none)" "$(paired run_empty)" | without_target
rm "$root/d/Tools/empty.exe"

# What one run reads and writes, and its flushes: what it reads from the disk (the system's count
# of the blocks the process read, ru_inblock, after the page cache was dropped, so that every byte
# it needs comes from the disk), what it reads and writes through its calls (counted by the tests'
# interposed library: read, pread, the kernel's copy), in MiB and in sizes of the file; and the
# flushes (strace).
make_files $((mib * 1024 * 1024))
bytes_and_flushes() { # label, state
  state=$2 prepare_with=run_tool
  local disk="-"
  if [ -w /proc/sys/vm/drop_caches ]; then
    reset
    echo 3 >/proc/sys/vm/drop_caches
    disk=$(WINEPREFIX="$root/prefix" /usr/bin/time -f %I "$tools/ouo-patch" 2>&1 >/dev/null | tail -n 1)
  fi
  reset
  WINEPREFIX="$root/prefix" LD_PRELOAD="$byte_counter" OUO_BYTES_LOG="$root/bytes" \
    "$tools/ouo-patch-counted" >/dev/null
  reset
  WINEPREFIX="$root/prefix" strace -f -o "$root/flushes" -e trace=fsync,fdatasync \
    "$tools/ouo-patch" >/dev/null
  /usr/bin/python3 - "$1" "$root/bytes" "$game" "$tools" $((mib * 1024 * 1024)) "$disk" \
    "$(grep -cE '^[0-9]+ +f(data)?sync\(' "$root/flushes")" <<'PYTHON'
import os, sys
label, log, game, tools, size, disk, flushes = sys.argv[1:8]
size = int(size)
read = {"game's file": 0, "replacement": 0, "backup": 0, "user's copy": 0, "new files read back": 0}
written = 0
for line in open(log):
    got, put, path = line.rstrip("\n").split(" ", 2)
    name = os.path.basename(path)
    written += int(put)
    if ".ouo-partial" in name:
        read["new files read back"] += int(got)
    elif path == game:
        read["game's file"] += int(got)
    elif path == os.path.join(tools, "LocalizedText_en_us.bin"):
        read["replacement"] += int(got)
    elif path == os.path.join(tools, "OuO_bkup.bin"):
        read["backup"] += int(got)
    elif "/originals/" in path and name.endswith(".bin"):
        read["user's copy"] += int(got)
mib = lambda n: "%.1f MiB (%.3fx)" % (n / 2**20, n / size)
from_disk = "-" if disk == "-" else mib(int(disk) * 512)
print("%-36s read from the disk %s, the program's own file too; through calls: %s; written %s;"
      " %s flushes" % (
    label, from_disk, ", ".join("%s %s" % (what, mib(n)) for what, n in read.items()),
    mib(written), flushes))
PYTHON
  state=first
}
bytes_and_flushes "native, ${mib} MiB, first run" first
bytes_and_flushes "native, ${mib} MiB, later run" later
reset
strace -f -o "$root/flushes" -e trace=fsync,fdatasync setarch -R "$WINE_LOADER" \
  'D:\Tools\ouo-patch.exe' >/dev/null
printf '%-36s %d flushes\n' ".exe under Wine, first run" "$(grep -cE '^[0-9]+ +f(data)?sync\(' "$root/flushes")"

# With the user's folder of the tool on another volume, where its copy of the original is a copy:
# against cp making the same three copies.
other_volume=""
for candidate in /dev/shm /run/user/$(id -u); do
  if [ -d "$candidate" ] && [ -w "$candidate" ] &&
    [ "$(stat -c %d "$candidate")" != "$(stat -c %d "$root")" ] &&
    [ "$(df -k --output=avail "$candidate" | tail -n 1)" -gt $((3 * mib * 1024)) ]; then
    other_volume=$(mktemp -d -p "$candidate")
    trap 'unmount_all; wine_stop; rm -rf "$root" "$other_volume"' EXIT
    break
  fi
done
if [ -n "$other_volume" ]; then
  XDG_DATA_HOME="$other_volume/user data"
  run_cp3() {
    run_cp
    mkdir -p "$XDG_DATA_HOME" && cp "$tools/OuO_bkup.bin" "$XDG_DATA_HOME/copy.bin" &&
      sync "$XDG_DATA_HOME/copy.bin"
  }
  for mode in first later; do
    state=$mode prepare_with=run_tool
    report "user's folder elsewhere, $mode run" 1.00 "$(paired run_tool run_cp3)" |
      sed 's/cp pair/cp three/'
  done
  state=first
  bytes_and_flushes "user's folder elsewhere, first run" first
  rm -rf "$other_volume"
  XDG_DATA_HOME="$root/user data"
else
  echo "user's folder on another volume: skipped (no other writable volume with room)"
fi

# The start-up figures below swap a tiny file, so that the copies cost next to nothing.
make_files 4096

# A Steam machine with 200 Proton prefixes (drive C: their own, Z: the whole file system, as
# Proton makes them), the game in the last: found with no setting, against the same run that
# WINEPREFIX points at that prefix.
compatdata="$root/home/.local/share/Steam/steamapps/compatdata"
for id in $(seq 1000 1199); do
  mkdir -p "$compatdata/$id/pfx/drive_c"
  add_drive "$compatdata/$id/pfx" c ../drive_c
  add_drive "$compatdata/$id/pfx" z /
done
make_game "$compatdata/1199/pfx/drive_c/Program Files (x86)/Quorlan Games" ""
d_game=$game
game=$(game_file "$compatdata/1199/pfx/drive_c/Program Files (x86)/Quorlan Games")
run_found() { HOME="$root/home" WINEPREFIX= "$tools/ouo-patch" >/dev/null; }
run_pointed() { WINEPREFIX="$compatdata/1199/pfx" "$tools/ouo-patch" >/dev/null; }
read -r found pointed _ <<<"$(paired run_found run_pointed)"
difference=$(echo "$found - $pointed" | bc)
printf '%-36s found %9.1f ms   WINEPREFIX %9.1f ms   difference %.1f ms (target <= 5: %s)\n' \
  "200 Proton prefixes, 4 KiB swap" "$found" "$pointed" "$difference" \
  "$([ "$(echo "$difference <= 5" | bc)" -eq 1 ] && echo met || echo "NOT met")"
game=$d_game

# Start-up with disconnected network drives (FUSE mirrors whose server has stopped) at D:, then
# D: to F:, then D: to K:, the game on C:, against none: any number of them for the price of one.
median_ms() {
  local times=""
  for _ in $(seq "$pairs"); do times+="$(timed_ms "$@")"$'\n'; done
  median <<<"${times%$'\n'}"
}
run_dead() { WINEPREFIX="$root/dead" "$tools/ouo-patch" >/dev/null; }
verdict() { [ "$(echo "$1 <= $2" | bc)" -eq 1 ] && echo met || echo "NOT met"; }
if fuse_usable; then
  add_drive "$root/dead" c "$root/d"
  none=$(median_ms run_dead)
  mkdir -p "$root/share"
  for letter in d e f g h i j k; do mkdir -p "$root/share/$letter"; done
  mount_dead_share "$root/share" "$root/dead-share"
  for letter in d e f g h i j k; do
    add_drive "$root/dead" "$letter" "$root/dead-share/$letter"
    case $letter in
      d) one=$(median_ms run_dead) ;;
      f) three=$(median_ms run_dead) ;;
      k) eight=$(median_ms run_dead) ;;
    esac
  done
  unmount_all
  printf '%-36s none %7.1f ms   one %7.1f ms   three %7.1f ms   eight %7.1f ms (target <= 2000: %s)\n' \
    "dead network drives, 4 KiB swap" "$none" "$one" "$three" "$eight" \
    "$([ "$(verdict "$one" 2000)" = met ] && [ "$(verdict "$three" 2000)" = met ] &&
      [ "$(verdict "$eight" 2000)" = met ] && echo met || echo "NOT met")"
else
  echo "dead network drives: skipped (needs root, /dev/fuse and python3-fusepy)"
fi

small_rss=$(peak_rss_kib)
make_files $((big_mib * 1024 * 1024))
big_rss=$(peak_rss_kib)
rm -f "$root/ref/A" "$tools/LocalizedText_en_us.bin"
printf 'peak resident memory                  4 KiB swap %6d KiB   %d MiB swap %6d KiB (target <= 8192 KiB: %s)\n' \
  "$small_rss" "$big_mib" "$big_rss" "$([ "$small_rss" -le 8192 ] && [ "$big_rss" -le 8192 ] && echo met || echo "NOT met")"
