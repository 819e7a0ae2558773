#!/bin/bash
# Builds everything and runs every test: the Windows build under Wine, then the
# platform-free code natively under AddressSanitizer and UBSan, and a short
# fuzzing run of every file reader (QX_FUZZ_SECONDS each, default 15).
# The 64-bit Windows build (build64/) is built and tested too, under 64-bit
# Wine in its own prefix and in the high-address mode (QX_RESERVE_LOW_4GB);
# QX_SKIP_WIN64=1 leaves it out, and says so.
set -e
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# shellcheck source=tools/setup.sh
source tools/setup.sh
set -e
jobs="$(nproc)"

cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake >/dev/null
cmake --build build -j"$jobs"
# --- 64-bit Windows build ---
win64=1
[ "${QX_SKIP_WIN64:-0}" = 1 ] && win64=0
if [ "$win64" = 1 ]; then
  cmake -S . -B build64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake >/dev/null
  cmake --build build64 -j"$jobs"
  # Its prefix, wineserver and services made now; the 32-bit ones stay the default.
  QX_WINE_ARCH=win64 source tools/env.sh
  qx_wine_arch win32
fi
# ---
cmake -S . -B build-native >/dev/null
cmake --build build-native -j"$jobs"

status=0
(cd build-native && ctest --output-on-failure --no-tests=error -j"$jobs") || status=1
# A short run of every reader's fuzz target (tools/fuzz.sh; longer runs by hand).
bash tools/fuzz.sh "${QX_FUZZ_SECONDS:-15}" || status=1
(cd build && ctest --output-on-failure --no-tests=error -j"$jobs") || status=1
# --- 64-bit Windows tests: with the low 4 GB reserved, as Windows x64 lays out memory ---
if [ "$win64" = 1 ]; then
  (cd build64 && QX_RESERVE_LOW_4GB=1 ctest --output-on-failure --no-tests=error -j"$jobs") || status=1
else
  echo "test: the 64-bit Windows build and its tests were skipped (QX_SKIP_WIN64=1)"
fi
# ---
exit $status
