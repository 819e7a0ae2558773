#!/bin/bash
# Builds the drivers and runs the demo host under Wine.
#   tools/demo.sh [--win64] [DEMO ARGS...]
# --win64 builds and runs the 64-bit demo (build64/, 64-bit Wine), which
# writes into demo-output/win64/.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build=build toolchain=cmake/toolchain-mingw32.cmake out=demo-output
if [ "$1" = --win64 ]; then
  shift
  build=build64 toolchain=cmake/toolchain-mingw64.cmake out=demo-output/win64
fi
# shellcheck source=tools/setup.sh
source tools/setup.sh
set -e
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" >/dev/null
cmake --build "$build" -j"$(nproc)"
mkdir -p "$out"
cd "$out"
# The OpenAL scene: Wine finds the openal32 bridge, and openal-soft mixes into a WAV.
export WINEDLLPATH="$root/$build/openal-bridge${WINEDLLPATH:+:$WINEDLLPATH}"
export QX_AL_CAPTURE="$PWD/openal_scene.wav" ALSOFT_CONF="$PWD/openal.conf"
printf '[general]\ndrivers=wave\nchannels=stereo\nfrequency=44100\nsample-type=int16\n[wave]\nfile=%s\n' "$QX_AL_CAPTURE" >"$ALSOFT_CONF"
"$root/tools/wine-run" "$root/$build/bin/qxdemo.exe" "$@"
