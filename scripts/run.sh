#!/usr/bin/env bash
# Installs what is missing, builds, lays out the deployment (never overwriting a database,
# settings or anything else a user may have changed) and starts the directory program.
# The deployment lands in deployment/ beside this checkout, or in $KAVREL_DEPLOY.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deploy=${KAVREL_DEPLOY:-$root/deployment}
"$root/scripts/deps.sh"
build="$root/build-run"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2
"$root/scripts/deploy.sh" "$build" "$deploy"
exec "$deploy/Project/kavrel"
