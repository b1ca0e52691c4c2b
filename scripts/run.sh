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
# Under sudo the program runs as the user who called it, on the deployment that is now theirs.
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
  exec runuser -u "$SUDO_USER" -- "$deploy/Project/kavrel"
fi
exec "$deploy/Project/kavrel"
