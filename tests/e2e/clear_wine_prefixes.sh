#!/usr/bin/env bash
# Clears what an end-to-end test process left of its Wine prefixes when it did not end by itself
# (killed at its time-out): it stops their servers, which outlive every program, and removes them.
# What a test process that still runs uses is left alone.
set -euo pipefail
. "$(dirname "$0")/../../scripts/wine.sh"
for left in "${TMPDIR:-/tmp}"/ouo-e2e-wine-*; do
  [ -e "$left" ] || continue
  process=$(basename "$left" | sed -E 's/^ouo-e2e-wine-([0-9]+).*/\1/')
  if kill -0 "$process" 2>/dev/null; then continue; fi
  if [ -d "$left/prefix" ]; then
    # The server runs as the prefix's owner, who alone can reach it.
    as_owner=()
    if [ "$(stat -c %u "$left")" != "$(id -u)" ]; then
      as_owner=(setpriv --reuid="$(stat -c %u "$left")" --regid="$(stat -c %g "$left")" --clear-groups)
    fi
    "${as_owner[@]}" env WINEPREFIX="$left/prefix" "$WINE_SERVER" -k 2>/dev/null || true
  fi
  rm -rf "$left"
  echo "cleared $left, left by process $process"
done
