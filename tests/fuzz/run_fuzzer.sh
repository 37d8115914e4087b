#!/usr/bin/env bash
# Runs the line-input fuzzer for a while from seeds that hold the inputs worth starting from:
# invalid UTF-8, NUL bytes, lone surrogates, a 1 MiB line, "\r" without "\n", no final line end.
#   run_fuzzer.sh <fuzzer> <work folder> [seconds]
set -euo pipefail
fuzzer=$1 work=$2 seconds=${3:-30}
corpus="$work/corpus"
mkdir -p "$corpus"
printf 'D:\\Games\\Quorlan Games\r\n' >"$corpus/windows-line"
printf 'bad \xff\xfe\xc0\xaf utf-8\n' >"$corpus/invalid-utf8"
printf 'nul\0inside\nand after' >"$corpus/nul"
printf '\x3c\xd8\x41\x00\xae\xdf' >"$corpus/lone-surrogates"
printf 'carriage\rreturn\r\rno line feed' >"$corpus/cr-only"
printf 'no final line end' >"$corpus/no-line-end"
head -c 1048576 /dev/zero | tr '\0' 'x' >"$corpus/one-mib-line"
# Every seed whole, the 1 MiB line included; then mutations of lines of up to 4 KiB.
"$fuzzer" -runs=0 -max_len=1100000 "$corpus" 2>&1 | tail -n 1
"$fuzzer" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$corpus" 2>&1 |
  tail -n 7
