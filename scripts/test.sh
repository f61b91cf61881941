#!/usr/bin/env bash
# Sets up this machine and runs every test: the format check, the unit tests, the end-to-end
# tests under Xvfb, and the unit tests again under AddressSanitizer + UndefinedBehaviorSanitizer
# and under ThreadSanitizer (both without the GTK backend, which also proves the system builds
# without it), then the Windows cross-build's unit tests and its end-to-end install test under
# Wine, and the pixel test of the skin as both builds draw it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

echo "== format check"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

jobs=$(nproc)
echo "== build"
scripts/build.sh build -DMRVQ_WERROR=ON
echo "== unit and end-to-end tests"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== unit tests under AddressSanitizer + UndefinedBehaviorSanitizer"
scripts/build.sh build-asan -DMRVQ_WERROR=ON -DMRVQ_GTK=OFF -DMRVQ_BENCH=OFF \
  -DMRVQ_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug
ctest --test-dir build-asan --output-on-failure -j"$jobs"

echo "== unit tests under ThreadSanitizer"
scripts/build.sh build-tsan -DMRVQ_WERROR=ON -DMRVQ_GTK=OFF -DMRVQ_BENCH=OFF \
  -DMRVQ_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug
ctest --test-dir build-tsan --output-on-failure -j"$jobs"

echo "== Windows build: unit tests, the install test and the launcher on screen under Wine"
scripts/setup-windows.sh build-win
scripts/build.sh build-win -DMRVQ_WERROR=ON -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
status=0
ctest --test-dir build-win --output-on-failure -j"$jobs" || status=$?
echo "== the skin as both builds draw it"
[[ $status -ne 0 ]] || scripts/skin-pixels.sh build build-win || status=$?
cmake/wine-run.sh --stop build-win
exit "$status"
