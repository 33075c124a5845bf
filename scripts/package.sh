#!/usr/bin/env bash
# Builds the Debian package with CPack's DEB generator and prints its path (the only output on
# stdout; the build talks on stderr).
#   scripts/package.sh              release build in build/package
#   scripts/package.sh <build-dir>  packages an existing build tree as it is (the test command
#                                   reuses its own tree this way)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/package}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRK_TESTS=OFF >&2
fi
cmake --build "$build" -j "$(nproc)" >&2
rm -f "$build"/reelkeep_*.deb
(cd "$build" && cpack -G DEB >&2)
ls "$build"/reelkeep_*.deb
