#!/usr/bin/env bash
# What players download: scripts/release.sh, run twice on the same commit in two different folders
# at two different times, gives the same bytes; the Linux program in it needs nothing of the
# machine (no interpreter, no shared library) and runs in an empty root; the .exe passes its checks.
#   tests/release_test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'mountpoint -q "$work/root/proc" && umount "$work/root/proc"; rm -rf "$work"' EXIT
failed=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failed=1; fi; }

# Two clones of the commit, at different depths, built a few seconds apart.
git clone -q . "$work/first"
git clone -q . "$work/second/elsewhere/ouo-patch"
(cd "$work/first" && scripts/release.sh >/dev/null 2>&1)
sleep 2
(cd "$work/second/elsewhere/ouo-patch" && scripts/release.sh >/dev/null 2>&1)
echo "first build:"
sed 's/^/  /' "$work/first/dist/SHA256SUMS"
check "two builds of $(git rev-parse --short HEAD) are bit for bit the same" \
  "cmp -s '$work/first/dist/SHA256SUMS' '$work/second/elsewhere/ouo-patch/dist/SHA256SUMS'"
check "SHA256SUMS holds the archives' sums" "(cd '$work/first/dist' && sha256sum --quiet -c SHA256SUMS)"

version=$(sed -n 's/^project(ouo_patch VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
mkdir -p "$work/linux" "$work/windows"
tar -C "$work/linux" -xzf "$work/first/dist/ouo-patch-$version-linux-x86_64.tar.gz"
program="$work/linux/ouo-patch-$version/ouo-patch"
check "the Linux program asks for no interpreter" "! readelf -l '$program' | grep -q INTERP"
check "the Linux program needs no shared library" "! readelf -d '$program' | grep -q NEEDED"
check "the Linux archive holds the guide" "[ -s '$work/linux/ouo-patch-$version/使用說明.txt' ]"
if [ "$(id -u)" -eq 0 ]; then
  # An empty root: the program, /proc, and nothing else.
  mkdir -p "$work/root/tools" "$work/root/proc"
  cp "$program" "$work/root/tools/"
  mount --bind /proc "$work/root/proc"
  said=$(env -i /usr/sbin/chroot "$work/root" /tools/ouo-patch </dev/null 2>&1 || true)
  umount "$work/root/proc"
  check "the Linux program runs in an empty root" "grep -q '在下面輸入Quorlan Games路徑' <<<\"\$said\""
else
  echo "not run in an empty root: that needs root"
fi

/usr/bin/python3 -c "import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])" \
  "$work/first/dist/ouo-patch-$version-windows-x64.zip" "$work/windows"
check "the Windows archive holds the guide" "[ -s '$work/windows/使用說明.txt' ]"
headers=$(x86_64-w64-mingw32-objdump -p "$work/windows/ouo-patch.exe")
check "the .exe has no time stamp in its header" \
  "grep -q 'Time/Date.*Jan  1 00:00:00 1970' <<<\"\$headers\""
bash tests/check_exe.sh "$work/windows/ouo-patch.exe" "$version" || failed=1

[ $failed -eq 0 ] && echo "1 passed, 0 failed" || { echo "0 passed, 1 failed"; exit 1; }
