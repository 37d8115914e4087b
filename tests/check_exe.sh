#!/usr/bin/env bash
# The .exe that users download: x86-64, imports only DLLs that every Windows has, and carries the
# manifest (asInvoker, Windows 10/11, long paths).
#   check_exe.sh build/windows/ouo-patch.exe
set -euo pipefail
exe=$1
failed=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failed=1; fi; }

headers=$(x86_64-w64-mingw32-objdump -p "$exe")
imports=$(grep 'DLL Name' <<<"$headers" | awk '{print $3}' | sort -u)
echo "imports: $(tr '\n' ' ' <<<"$imports")"
check "x86-64 program" "grep -q 'file format pei-x86-64' <<<\"\$headers\""
# Exactly the system DLLs the program calls: files and console (KERNEL32), the elevation of the
# process (ADVAPI32), the C runtime (msvcrt).
check "imports exactly ADVAPI32.dll, KERNEL32.dll and msvcrt.dll" \
  "[ \"\$(tr '[:upper:]' '[:lower:]' <<<\"\$imports\" | sort | tr '\n' ' ')\" = 'advapi32.dll kernel32.dll msvcrt.dll ' ]"

resources=$(mktemp)
trap 'rm -f "$resources"' EXIT
x86_64-w64-mingw32-objcopy -O binary --only-section=.rsrc "$exe" "$resources"
check "manifest asks for asInvoker" "grep -aq 'level=\"asInvoker\"' \"$resources\""
check "manifest names Windows 10/11" \
  "grep -aq '8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a' \"$resources\""
check "manifest is longPathAware" "grep -aq 'longPathAware[^>]*>true<' \"$resources\""
[ $failed -eq 0 ] && echo "1 passed, 0 failed" || { echo "0 passed, 1 failed"; exit 1; }
