#!/usr/bin/env bash
# Builds what players download into dist/:
#   ouo-patch-<version>-windows-x64.zip       ouo-patch.exe and the guide 使用說明.txt
#   ouo-patch-<version>-linux-x86_64.tar.gz   the static Linux program and the guide, in a folder
#   SHA256SUMS                                the SHA-256 of both
# The same commit gives the same bytes, wherever and whenever it is built: the programs are built
# without time stamps or build paths (cmake/release.cmake), and the archives hold their entries in
# a fixed order with the time of the last commit.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh release

version=$(sed -n 's/^project(ouo_patch VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
epoch=$(git log -1 --format=%ct)
jobs=$(nproc)

for preset in release-windows release-linux; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" >/dev/null
done

rm -rf dist
mkdir -p dist/windows "dist/linux/ouo-patch-$version"
cp build/release-windows/ouo-patch.exe dist/windows/
cp build/release-linux/ouo-patch "dist/linux/ouo-patch-$version/"
# The guide as Windows' Notepad reads it everywhere (a byte-order mark, CRLF), and as it is
# written for Linux.
{ printf '\xEF\xBB\xBF'; sed 's/$/\r/' doc/使用說明.txt; } >dist/windows/使用說明.txt
cp doc/使用說明.txt "dist/linux/ouo-patch-$version/"
chmod 0755 dist/windows/ouo-patch.exe "dist/linux/ouo-patch-$version/ouo-patch"
chmod 0644 dist/windows/使用說明.txt "dist/linux/ouo-patch-$version/使用說明.txt"
find dist/windows dist/linux -exec touch -h -d "@$epoch" {} +

windows="ouo-patch-$version-windows-x64.zip"
linux="ouo-patch-$version-linux-x86_64.tar.gz"
# Python's zipfile marks a name that is no ASCII as UTF-8, which Explorer reads; Info-ZIP's zip
# puts it where Explorer does not look.
/usr/bin/python3 - "$epoch" "dist/$windows" dist/windows/ouo-patch.exe dist/windows/使用說明.txt <<'PYTHON'
import os, sys, time, zipfile
epoch, archive, files = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
with zipfile.ZipFile(archive, "w") as out:
    for path in files:
        entry = zipfile.ZipInfo(os.path.basename(path), time.gmtime(epoch)[:6])
        entry.external_attr = (os.stat(path).st_mode & 0o777 | 0o100000) << 16
        entry.compress_type = zipfile.ZIP_DEFLATED
        with open(path, "rb") as data:
            out.writestr(entry, data.read(), compresslevel=9)
PYTHON
tar -C dist/linux --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner \
  --format=gnu -cf - "ouo-patch-$version" | gzip -9 -n >"dist/$linux"
rm -rf dist/windows dist/linux
(cd dist && sha256sum "$windows" "$linux" >SHA256SUMS)
cat dist/SHA256SUMS
