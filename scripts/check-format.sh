#!/usr/bin/env bash
# Checks that the C++ lines a change touches follow the root .clang-format; lines the change
# leaves alone are not judged, so older code is reformatted only when someone edits it.
#   check-format.sh [BASE]   the change: from BASE (a commit) to the working tree
# Without BASE (or KAVREL_FORMAT_BASE): a branch is compared with where it left main; main itself
# (CI's fresh clone after a merge) with its previous commit, so the last merge or commit is judged.
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:-${KAVREL_FORMAT_BASE:-}}
if [ -z "$base" ]; then
  head=$(git rev-parse HEAD)
  for main in main origin/main; do
    fork=$(git merge-base HEAD "$main" 2>/dev/null) || continue
    [ "$fork" != "$head" ] && base=$fork
    break
  done
  if [ -z "$base" ]; then
    if ! git rev-parse -q --verify 'HEAD^{commit}^' >/dev/null; then
      echo "format: no earlier commit to compare with; nothing checked"
      exit 0
    fi
    base=HEAD^
  fi
fi
echo "format: the C++ lines changed since $(git rev-parse --short "$base")"
# git clang-format prints the mending as a diff; Debian's version 14 exits 0 even then.
status=0
output=$(git clang-format --binary clang-format --style file --extensions cpp,h,hpp,cc \
  --diff "$base" -- 2>&1) || status=$?
if grep -q '^diff --git' <<<"$output"; then
  printf '%s\n' "$output"
  echo "format: the lines above are not as .clang-format has them (git clang-format $base mends them)"
  exit 1
fi
if [ "$status" -ne 0 ]; then
  printf '%s\n' "$output"
  echo "format: the check could not run"
  exit 2
fi
echo "format: ${output:-as .clang-format has it}"
