#!/usr/bin/env bash
# Installs what is missing, builds from scratch in build-test/ (warnings are errors, address and
# undefined-behaviour sanitizers on) and runs every test with CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build="$root/build-test"
rm -rf "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DKAVREL_TESTS=ON -DKAVREL_BENCH=ON -DKAVREL_SANITIZE=ON -DKAVREL_WERROR=ON
cmake --build "$build" -j2
ctest --test-dir "$build" --output-on-failure -j2
