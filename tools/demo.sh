#!/bin/bash
# Builds the drivers and runs the demo host under Wine.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# shellcheck source=tools/setup.sh
source tools/setup.sh
set -e
cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake >/dev/null
cmake --build build -j"$(nproc)"
mkdir -p demo-output
cd demo-output
# The OpenAL scene: Wine finds the openal32 bridge, and openal-soft mixes into a WAV.
export WINEDLLPATH="$root/build/openal-bridge${WINEDLLPATH:+:$WINEDLLPATH}"
export QX_AL_CAPTURE="$PWD/openal_scene.wav" ALSOFT_CONF="$PWD/openal.conf"
printf '[general]\ndrivers=wave\nchannels=stereo\nfrequency=44100\nsample-type=int16\n[wave]\nfile=%s\n' "$QX_AL_CAPTURE" >"$ALSOFT_CONF"
"$root/tools/wine-run" "$root/build/bin/qxdemo.exe" "$@"
