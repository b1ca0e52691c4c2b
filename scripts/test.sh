#!/usr/bin/env bash
# Installs what is missing, checks the format of the C++ lines the last change touched, builds
# from scratch in build-test/ (warnings are errors, address, leak and undefined-behaviour
# sanitizers on) and runs every test with CTest, the storage tests also against a private
# Firebird server; then the storage tests on the server and the window tests again, built with
# ThreadSanitizer in build-tsan/. Ends with the count of tests that could not run here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/check-format.sh"
# Builds take every core (KAVREL_JOBS to share a machine); the tests keep two at a time.
jobs=${KAVREL_JOBS:-$(nproc)}
logs=$(mktemp -d /tmp/kavrel-test-XXXXXX)
trap 'rm -rf "$logs"' EXIT

build="$root/build-test"
rm -rf "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DKAVREL_TESTS=ON -DKAVREL_BENCH=ON -DKAVREL_SANITIZE=ON -DKAVREL_WERROR=ON
cmake --build "$build" -j"$jobs"
# One private Firebird server on 127.0.0.1 for every test that needs one, stopped at the end.
status=0
"$root/tests/support/firebird-server.sh" with \
  ctest --test-dir "$build" --output-on-failure -j2 | tee "$logs/asan.log" || status=$?

# The threads under ThreadSanitizer: the storage tests on the server (the listener's thread, the
# client's delivery thread, the search index read beside the commands) and the window tests (the
# search, the quick paste, the section work, the backups beside the window); any report fails.
tsan="$root/build-tsan"
rm -rf "$tsan"
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DKAVREL_TESTS=ON -DKAVREL_TSAN=ON -DKAVREL_WERROR=ON
cmake --build "$tsan" -j"$jobs" --target kv_thread_tests
tsan_status=0
"$root/tests/support/firebird-server.sh" with \
  ctest --test-dir "$tsan" -R '^(storage_server|gui_.*)$' --output-on-failure -j2 |
  tee "$logs/tsan.log" || tsan_status=$?
# Beside the embedded engine the tool itself now and then cannot map its own memory ("failed to
# allocate" an absurd size) and aborts the test: no report of a race. Only when that is all that
# went wrong do the failed tests run once more; any race report fails the run as it stands.
if [ "$tsan_status" -ne 0 ] && grep -q 'ThreadSanitizer failed to allocate' "$logs/tsan.log" &&
   ! grep -q 'WARNING: ThreadSanitizer' "$logs/tsan.log"; then
  echo "ThreadSanitizer could not allocate its memory in a test: the failed tests run once more"
  tsan_status=0
  "$root/tests/support/firebird-server.sh" with \
    ctest --test-dir "$tsan" --rerun-failed --output-on-failure -j2 |
    tee "$logs/tsan-again.log" || tsan_status=$?
fi
[ "$tsan_status" -eq 0 ] || status=$tsan_status

"$root/scripts/skipped.sh" "$logs/asan.log" "$logs/tsan.log"
exit "$status"
