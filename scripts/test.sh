#!/usr/bin/env bash
# Builds every variant of the program and runs every test:
#   the Windows .exe: its checks, and its unit tests under Wine;
#   the Linux program: unit, end-to-end and console tests, and the same end-to-end and console
#   cases against the .exe under Wine;
#   the Linux program again with address and undefined-behaviour sanitizers, and its unit tests with
#   thread checks (the question pool's threads);
#   libFuzzer runs over the reading of typed input, of Steam's list of libraries and of a
#   Bottles placeholder;
#   the release archives built twice from the commit and compared, and their programs checked;
#   the benchmark in a small size; and a formatting check.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh all
. scripts/wine.sh

jobs=$(nproc)
wine_home=$(mktemp -d)
wine_environment "$wine_home/prefix"
# No test may write outside its own temporary folders: each runs with an empty home folder of
# this command's, which is checked at the end, and no user data folder of its own.
test_home=$(mktemp -d)
export HOME="$test_home"
unset XDG_DATA_HOME
trap 'wine_stop; rm -rf "$wine_home" "$test_home"' EXIT

echo "== Windows program"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
# A prefix for the cross-built unit tests, with a server that outlives each test program.
wine_start
ctest --preset windows

echo "== Linux program, and the Windows program's end-to-end cases under Wine"
cmake --preset native -DOUO_BUILD_TESTS=ON -DOUO_WINDOWS_EXE="$PWD/build/windows/ouo-patch.exe" \
  >/dev/null
cmake --build --preset native -j "$jobs"
ctest --preset native -j "$jobs"

echo "== Linux program with sanitizers"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

echo "== Unit tests with thread checks"
cmake --preset thread >/dev/null
cmake --build --preset thread -j "$jobs"
ctest --preset thread

echo "== Fuzzing what the programs parse"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz

echo "== What players download: reproducible archives, the static Linux program, the .exe"
bash tests/release/release_test.sh

echo "== Benchmark, small, to keep it working (bench/run.sh without arguments measures in full)"
bench/run.sh 8 3 32

echo "== Formatting"
git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run --Werror

echo "== Nothing written into the home folder"
if [ -n "$(ls -A "$test_home")" ]; then
  echo "FAILED: the tests wrote into the home folder:" >&2
  find "$test_home" -mindepth 1 | head -n 20 >&2
  exit 1
fi

echo "All tests passed."
