#!/usr/bin/env bash
# Counts the tests that CTest reported as skipped (they could not run here) in the output of one
# or more CTest runs, and names them: one line, so that a run that skipped checks never reads as
# one that ran them all.
set -euo pipefail
names=$(sed -n 's/^[[:space:]]*[0-9]\{1,\} - \(.*\) (Skipped)$/\1/p' "$@")
count=$(grep -c . <<<"$names" || true)
if [ "$count" -eq 0 ]; then
  echo "Skipped tests: 0"
else
  echo "Skipped tests: $count ($(paste -sd, <<<"$names" | sed 's/,/, /g'))"
fi
