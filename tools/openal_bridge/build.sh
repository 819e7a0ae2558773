#!/bin/bash
# Builds the openal32 bridge of the test platform into OUTDIR (default
# build-openal-bridge/ at the top of the tree):
#   openal32.dll.so   the winelib builtin, found by Wine through WINEDLLPATH;
#   openal32.dll      its placeholder (fake module), which must sit beside the
#                     executables or in the prefix's system32 for Wine to load it;
#   libopenal32.a     the Windows import library the OpenAL driver links.
# BITS is 32 (default; i686 Windows callers) or 64 (x86_64).
# Does nothing when the outputs are newer than their sources.
#   tools/openal_bridge/build.sh [OUTDIR [BITS]]
set -e
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="${1:-$here/../../build-openal-bridge}"
bits="${2:-32}"
case "$bits" in
  32) dlltool=i686-w64-mingw32-dlltool ;;
  64) dlltool=x86_64-w64-mingw32-dlltool ;;
  *) echo "openal bridge: BITS is 32 or 64, not $bits" >&2; exit 1 ;;
esac
mkdir -p "$out"
out="$(cd "$out" && pwd)"

sources=("$here/functions.txt" "$here/gen.py" "$here/bridge.c" "$here/bridge.h" "$here/build.sh")
outputs=("$out/openal32.dll.so" "$out/openal32.dll" "$out/libopenal32.a")
fresh=1
for o in "${outputs[@]}"; do
  [ -e "$o" ] || fresh=0
  for s in "${sources[@]}"; do
    [ -e "$o" ] && [ "$s" -nt "$o" ] && fresh=0
  done
done
[ "$fresh" = 1 ] && exit 0

python3 "$here/gen.py" "$here/functions.txt" "$out"
winegcc -m"$bits" -shared -O2 -Wall -I"$here" -o "$out/openal32.dll.so" \
  "$out/openal32.spec" "$out/forwards.c" "$here/bridge.c" -lopenal
winebuild -m"$bits" --dll --fake-module -E "$out/openal32.spec" -F openal32.dll -o "$out/openal32.dll"
"$dlltool" -d "$out/openal32.def" -D openal32.dll -l "$out/libopenal32.a"
echo "openal bridge: built in $out" >&2
