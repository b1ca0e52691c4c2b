#!/usr/bin/env bash
# An end-to-end check that cannot run here must read as skipped, never as passed: a scratch CTest
# project runs checks through the end-to-end library (one passes, one fails, two cannot run: no
# root, a tool missing) with the skip code set as tests/CMakeLists.txt sets it, and the count that
# scripts/test.sh prints names exactly the two. Then every e2e test of this build carries that
# skip code.   skipped-checks.sh SOURCE BUILD CODE
set -euo pipefail
source=$1
build=$2
code=$3
work=$(mktemp -d /tmp/kavrel-skipped-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir "$work/project"
check() { # name body
  printf '. "%s/tests/e2e/lib/desktop.bash"\n%s\n' "$source" "$2" >"$work/project/$1.sh"
}
check runs 'true'
check fails 'fail "a fault"'
check not_root '[ "$(id -u)" -eq 4000000 ] || skip "needs a user this machine has not"'
check missing_tool 'needs kavrel-no-such-tool; echo "ran without the tool"'
cat >"$work/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(scratch NONE)
enable_testing()
foreach(name runs fails not_root missing_tool)
  add_test(NAME \${name} COMMAND bash \${CMAKE_SOURCE_DIR}/\${name}.sh)
  set_tests_properties(\${name} PROPERTIES SKIP_RETURN_CODE $code)
endforeach()
CMAKE
cmake -S "$work/project" -B "$work/build" >"$work/cmake.log" 2>&1 ||
  fail "the scratch project does not configure: $(cat "$work/cmake.log")"
status=0
ctest --test-dir "$work/build" >"$work/ctest.log" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "CTest passed a run with a failed check: $(cat "$work/ctest.log")"
result() { # test: CTest's word for it
  sed -n "s/^.*Test *#[0-9]*: $1 \.*[* ]*\([A-Za-z]*\).*$/\1/p" "$work/ctest.log"
}
for expected in runs:Passed fails:Failed not_root:Skipped missing_tool:Skipped; do
  name=${expected%%:*}
  [ "$(result "$name")" = "${expected#*:}" ] ||
    fail "$name reads '$(result "$name")', not ${expected#*:}: $(cat "$work/ctest.log")"
done
grep -q 'ran without the tool' "$work/ctest.log" && fail "a check went on without its tool"
counted=$("$source/scripts/skipped.sh" "$work/ctest.log")
[ "$counted" = "Skipped tests: 2 (not_root, missing_tool)" ] ||
  fail "the count reads '$counted': $(cat "$work/ctest.log")"

# This build's end-to-end tests, each with the same skip code.
ctest --test-dir "$build" -N --show-only=json-v1 >"$work/tests.json"
missing=$(/usr/bin/python3 - "$work/tests.json" "$code" <<'PY'
import json, sys
tests = json.load(open(sys.argv[1]))["tests"]
e2e = [t for t in tests if t["name"].startswith("e2e_")]
if not e2e:
    print("no e2e test in the build")
for t in e2e:
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    if str(props.get("SKIP_RETURN_CODE")) != sys.argv[2]:
        print(t["name"], props.get("SKIP_RETURN_CODE"))
PY
)
[ -z "$missing" ] || fail "e2e tests without skip code $code: $missing"
echo "a check that cannot run reads as skipped and is counted; every e2e test has skip code $code"
