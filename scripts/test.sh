#!/usr/bin/env bash
# Installs what is needed, builds everything with warnings as errors and runs every test;
# then builds the widget-free libraries and their tests with ASan/UBSan and runs those too.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
# As root, the embedded browser refuses to start with its sandbox on.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRK_WERROR=ON
cmake --build build/test -j "$jobs"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  ctest --test-dir build/test --output-on-failure -j "$jobs"

# The installed tree and the Debian package, both made from the tree just built.
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" tests/install/check_installed_tree.sh build/test
deb=$(scripts/package.sh build/test)
tests/install/check_package.sh "$deb" build/test

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRK_WERROR=ON -DRK_SANITIZE=ON
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs"
