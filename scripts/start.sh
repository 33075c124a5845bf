#!/usr/bin/env bash
# Installs what is needed, builds Reelkeep and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRK_TESTS=OFF
cmake --build build/release -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Reelkeep is built (build/release/src/app/reelkeep) but there is no display to show it on."
  echo "Run this command from a desktop session, or set DISPLAY."
  exit 1
fi
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
exec build/release/src/app/reelkeep "$@"
