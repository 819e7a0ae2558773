#!/bin/bash
# Builds everything and runs every test: the Windows build under Wine, then the
# platform-free code natively under AddressSanitizer and UBSan, and a short
# fuzzing run of every file reader (QX_FUZZ_SECONDS each, default 15).
set -e
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# shellcheck source=tools/setup.sh
source tools/setup.sh
set -e
jobs="$(nproc)"

cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake >/dev/null
cmake --build build -j"$jobs"
cmake -S . -B build-native >/dev/null
cmake --build build-native -j"$jobs"

status=0
(cd build-native && ctest --output-on-failure --no-tests=error -j"$jobs") || status=1
# A short run of every reader's fuzz target (tools/fuzz.sh; longer runs by hand).
bash tools/fuzz.sh "${QX_FUZZ_SECONDS:-15}" || status=1
(cd build && ctest --output-on-failure --no-tests=error -j"$jobs") || status=1
exit $status
