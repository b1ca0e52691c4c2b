#!/usr/bin/env bash
# Builds a release in build-package/ (Debian's hardening flags, the package's layout) and makes
# the Debian package kavrel_<version>_<arch>.deb in the current folder, or in the folder named as
# the first argument; then checks it with lintian (no error, no warning) and its AppStream
# metadata and menu entries with appstreamcli and desktop-file-validate.
# Usage: package.sh [OUTPUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-.}" && cd "${1:-.}" && pwd)
"$root/scripts/deps.sh"
build=${KAVREL_PACKAGE_BUILD:-$root/build-package}
# Debian's flags for a package: its optimisation level, every hardening feature, no debug
# information (the package would strip it again) and no build folder's path among the flags, so
# that ccache serves a build in another folder too.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all reproducible=-fixfilepath" DEB_CXXFLAGS_MAINT_STRIP=-g
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS
# The flags are read when the build folder is first configured: a folder made with others starts
# anew.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qF "CMAKE_CXX_FLAGS:STRING=$CXXFLAGS" "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
# A release, at Debian's optimisation level rather than CMake's own.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
  -DKAVREL_INSTALL_LAYOUT=system >/dev/null
cmake --build "$build" -j2
(cd "$build" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
# A release records itself in the changelog and the AppStream metadata.
head -1 "$root/package/changelog" | grep -qF "kavrel ($version)" ||
  { echo "package: package/changelog has no entry for $version on top" >&2; exit 1; }
grep -m1 '<release ' "$root/package/ru.kirven.kavrel.metainfo.xml" | grep -qF "version=\"$version\"" ||
  { echo "package: the metainfo's newest release is not $version" >&2; exit 1; }
deb=kavrel_${version}_$(dpkg --print-architecture).deb
cp "$build/$deb" "$out/$deb"
echo "$out/$deb"

# The checks: lintian on the package, the validators on the files as the package ships them.
lintian --fail-on error,warning "$out/$deb"
check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
dpkg-deb -x "$out/$deb" "$check"
# The validator passes a file with remarks of lesser kinds too: any remark is a failure here.
remarks=$(appstreamcli validate --no-net --pedantic "$check"/usr/share/metainfo/*.xml |
  grep -E '^[EWIP]:' || true)
[ -z "$remarks" ] || { echo "$remarks"; echo "package: the AppStream metadata has remarks" >&2; exit 1; }
desktop-file-validate --no-hints "$check"/usr/share/applications/*.desktop
