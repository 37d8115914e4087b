# The checks of a shell test, each said as it is made and counted in the closing line that ctest
# reads ("N passed, M failed"). Sourced by the test; set `check_prefix` to begin every line.
passed=0
failed=0
check_prefix=""

passed_check() {
  echo "ok: $check_prefix$1"
  passed=$((passed + 1))
}

failed_check() {
  echo "FAILED: $check_prefix$1"
  failed=$((failed + 1))
}

# check WHAT COMMAND: runs the command (a string, evaluated) and says whether it held.
check() { if eval "$2"; then passed_check "$1"; else failed_check "$1"; fi; }

# The closing line; the status says whether every check held.
checks_done() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
