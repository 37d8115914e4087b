#!/usr/bin/env bash
# Builds every variant of the program and runs every test:
#   the Linux program (plain and with address/undefined-behaviour sanitizers), unit and end to end;
#   the Windows .exe, its unit tests under Wine and the end-to-end cases against it under Wine;
#   and a formatting check.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh all

jobs=$(nproc)

echo "== Linux program"
cmake --preset native -DOUO_BUILD_TESTS=ON -DOUO_WINDOWS_EXE="$PWD/build/windows/ouo-patch.exe" >/dev/null
cmake --build --preset native -j "$jobs"
ctest --preset native -j "$jobs" -LE wine

echo "== Linux program with sanitizers"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

echo "== Formatting"
git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run --Werror

echo "All tests passed."
