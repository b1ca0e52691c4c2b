#!/usr/bin/env bash
# scripts/check-format.sh judges the lines a change touches, not older code: in a scratch clone
# with the root .clang-format, a file left badly formatted from before passes untouched, a change
# that keeps the style passes, and a change that breaks it fails whether committed or not; with
# no base given, a branch is judged from where it left main and main by its last commit.
#   format-check.sh SOURCE
set -euo pipefail
source=$1
work=$(mktemp -d /tmp/kavrel-format-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

repo=$work/repo
mkdir -p "$repo/scripts"
cp "$source/.clang-format" "$repo/"
cp "$source/scripts/check-format.sh" "$repo/scripts/"
cd "$repo"
git init -q -b main
git config user.email check@localhost
git config user.name check
# Older code that the style would change, and a file in the style.
printf 'int  old( int a ){return a;}\n' >old.cpp
printf 'int Kept(int a) {\n    return a;\n}\n' >kept.cpp
git add -A && git commit -qm "older code"
git commit -q --allow-empty -m "a commit that touches no C++"

judge() { # expected-status what [base]
  local status=0 output
  output=$(scripts/check-format.sh ${3:+"$3"} 2>&1) || status=$?
  [ "$status" = "$1" ] || fail "$2: status $status, not $1: $output"
}
judge 0 "main's last commit touched no C++"
git checkout -q -b change
judge 0 "a branch with no change of its own"
printf 'int Kept(int a) {\n    return a + 1;\n}\n' >kept.cpp
judge 0 "a change in the style, not committed"
printf 'int Kept(int a) {\n    return a+1 ;\n}\n' >kept.cpp
judge 1 "a change against the style, not committed"
git commit -qam "against the style"
judge 1 "a change against the style, committed"
judge 0 "nothing changed since the commit given" HEAD
printf 'int Kept(int a) {\n    return a + 1;\n}\n' >kept.cpp
git commit -qam "mended"
judge 0 "the change mended"
# Main itself, after the bad change came in: its last commit is judged.
git checkout -q main
git merge -q --no-ff -m "merge" change~1
judge 1 "main, whose last merge broke the style"
echo "the changed lines are judged, older ones not"
