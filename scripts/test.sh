#!/usr/bin/env bash
# Installs what is missing, builds from scratch in build-test/ (warnings are errors, address and
# undefined-behaviour sanitizers on) and runs every test with CTest, the storage tests also
# against a private Firebird server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build="$root/build-test"
rm -rf "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DKAVREL_TESTS=ON -DKAVREL_BENCH=ON -DKAVREL_SANITIZE=ON -DKAVREL_WERROR=ON
cmake --build "$build" -j2
# One private Firebird server on 127.0.0.1 for every test that needs one, stopped at the end.
"$root/tests/support/firebird-server.sh" with \
  ctest --test-dir "$build" --output-on-failure -j2
