#!/usr/bin/env bash
# A .exe that users download: x86-64, imports only DLLs that every Windows has, carries the
# manifest (asInvoker, Windows 10/11, long paths) and the company, copyright, name and version that
# Explorer shows, and nothing of the tests' seam.
#   check_exe.sh build/windows/ouo-patch.exe VERSION
set -euo pipefail
exe=$1 version=$2
name=$(basename "$exe")
. "$(dirname "$0")/../support/checks.sh"
check_prefix="$name: "

headers=$(x86_64-w64-mingw32-objdump -p "$exe")
imports=$(grep 'DLL Name' <<<"$headers" | awk '{print $3}' | sort -u)
echo "$name imports: $(tr '\n' ' ' <<<"$imports")"
check "x86-64 program" "grep -q 'file format pei-x86-64' <<<\"\$headers\""
# Exactly the system DLLs the program calls: files and console (KERNEL32), the elevation of the
# process (ADVAPI32), the C runtime (msvcrt).
check "imports exactly ADVAPI32.dll, KERNEL32.dll and msvcrt.dll" \
  "[ \"\$(tr '[:upper:]' '[:lower:]' <<<\"\$imports\" | sort | tr '\n' ' ')\" = 'advapi32.dll kernel32.dll msvcrt.dll ' ]"

# The tests' stand-in for the Win32 file calls stays with the tests: nothing of its name, nor the
# pipe that its hanging calls read (the programs make no pipe).
check "carries nothing of the test seam" \
  "! strings -a \"\$exe\" | grep -qi seam && ! grep -q CreatePipe <<<\"\$headers\""

resources=$(mktemp)
trap 'rm -f "$resources"' EXIT
x86_64-w64-mingw32-objcopy -O binary --only-section=.rsrc "$exe" "$resources"
check "manifest asks for asInvoker" "grep -aq 'level=\"asInvoker\"' \"$resources\""
check "manifest names Windows 10/11" \
  "grep -aq '8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a' \"$resources\""
check "manifest is longPathAware" "grep -aq 'longPathAware[^>]*>true<' \"$resources\""
check "manifest carries the version $version" "grep -aq 'version=\"$version.0\"' \"$resources\""
# Explorer's Properties: the version resource's strings, in UTF-16.
holds_utf16() { /usr/bin/python3 -c 'import sys; sys.exit(sys.argv[2].encode("utf-16-le") not in open(sys.argv[1], "rb").read())' "$resources" "$1"; }
for value in CompanyName ouo-patch LegalCopyright "Copyright © " ProductName FileDescription \
  "Quorlan Games" FileVersion ProductVersion "$version" OriginalFilename "$name"; do
  check "version resource holds \"$value\"" "holds_utf16 \"$value\""
done
checks_done
