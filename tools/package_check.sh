#!/bin/bash
# The package test: installs the build into BUILD/package-test/qxdrivers,
# builds an engine from the installed headers and libraries alone (no path of
# this tree) and runs it under Wine beside the installed DLLs, with the 3D
# driver's frame trace on (QX_GL_TRACE) to show the shipped driver writes it.
#   tools/package_check.sh BUILD CXX HOST_SOURCE
set -e
build="$1" cxx="$2" source="$3"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
prefix="$build/package-test/qxdrivers"
rm -rf "$build/package-test"
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in qxdriver_opengl_r.dll qxdriver_dsound_r.dll qxdriver_openal_r.dll \
         libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll; do
  [ -f "$prefix/bin/$f" ] || { echo "package: bin/$f missing"; exit 1; }
done
# Same compiler, thread model (posix) and shared runtime as the drivers; only
# the installed folder on the include and library paths.
"$cxx" -std=c++17 -O1 -shared-libgcc -DWIN32_LEAN_AND_MEAN -DNOMINMAX -I "$prefix/include" "$source" \
  -o "$prefix/bin/package_host.exe" -L "$prefix/lib" -lqx3d -lqxmisc \
  -luser32 -lgdi32 -ladvapi32 -lwinmm -limagehlp
# The test bench only: Wine has no openal32.dll; the bridge's placeholder and
# its winelib DLL stand in for the one an engine machine has installed.
export WINEDLLPATH="$build/openal-bridge"
conf="$build/package-test/alsoft.conf"
printf '[general]\ndrivers=wave\nchannels=stereo\nfrequency=44100\nhrtf=false\n[wave]\nfile=%s\n' \
  "$build/package-test/openal.wav" >"$conf"
export ALSOFT_CONF="$conf"
cp "$build/bin/openal32.dll" "$prefix/bin/openal32.dll"
cd "$prefix/bin"
# The shipped 3D driver's frame trace, asked for its first frame (a file name
# relative to the working directory; the lines end in CR LF on Windows).
QX_GL_TRACE=frame_trace.txt QX_GL_TRACE_FRAMES=1 QX_TIMEOUT=120 "$root/tools/wine-run" ./package_host.exe
trace="$prefix/bin/frame_trace.txt"
grep -q '^SwapBuffers(h1) -> 1.$' "$trace" && [ "$(tail -1 "$trace" | tr -d '\r')" = "# end of frame 1" ] ||
  { echo "package: the frame trace of the installed driver is missing or incomplete"; exit 1; }
echo "package: frame trace of the installed driver, $(wc -l <"$trace") lines"
