#!/bin/bash
# Builds the drivers and runs the demo host under Wine.
set -e
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# shellcheck source=tools/setup.sh
source tools/setup.sh
cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake >/dev/null
cmake --build build -j"$(nproc)"
mkdir -p demo-output
cd demo-output
"$root/tools/wine-run" "$root/build/bin/qxdemo.exe" "$@"
