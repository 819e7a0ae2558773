#!/bin/bash
# The package test: installs the build into BUILD/package-test/qxdrivers,
# builds the engine project ENGINE_DIR (host/package_host) with its own CMake
# run, which finds the drivers through find_package(qxdrivers) in the
# installed folder alone (no path of this tree), and runs the engine under
# Wine beside the DLLs its build copied from there, with the 3D driver's frame
# trace on (QX_GL_TRACE) to show the shipped driver writes it.  Also checks
# the files of bin/ and share/doc/, the versions the CMake package answers
# (ENGINE_DIR/versions) and the installed qxinfo.exe's report.
#   tools/package_check.sh BUILD CXX ENGINE_DIR
set -e
build="$1" cxx="$2" engine_source="$3"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
prefix="$build/package-test/qxdrivers"
engine="$build/package-test/engine"
rm -rf "$build/package-test"
cmake --install "$build" --prefix "$prefix" >/dev/null
# The compiler runtime: DWARF-2 exceptions on i686, SEH on x86_64.
case "$("$cxx" -dumpmachine)" in
  x86_64*) gcc_runtime=libgcc_s_seh-1.dll ;;
  *) gcc_runtime=libgcc_s_dw2-1.dll ;;
esac
for f in bin/qxdriver_opengl_r.dll bin/qxdriver_dsound_r.dll bin/qxdriver_openal_r.dll \
         "bin/$gcc_runtime" bin/libstdc++-6.dll bin/libwinpthread-1.dll bin/qxinfo.exe \
         share/doc/qxdrivers/LICENSE share/doc/qxdrivers/licenses/gcc-runtime-library-exception.txt \
         share/doc/qxdrivers/licenses/GPL-3.txt share/doc/qxdrivers/licenses/winpthreads.txt \
         share/doc/qxdrivers/reference/index.html share/doc/qxdrivers/reference/classQX3D_1_1IDriver.html; do
  [ -f "$prefix/$f" ] || { echo "package: $f missing"; exit 1; }
done
# The versions the CMake package answers, with the drivers' compiler and with
# the machine's own (which must find nothing).
versions() {  # NAME EXPECT_NONE CMAKE_ARGS...
  local name="$1" none="$2"
  shift 2
  cmake -S "$engine_source/versions" -B "$build/package-test/versions-$name" -DCMAKE_PREFIX_PATH="$prefix" \
    -DQX_EXPECT_NONE="$none" "$@" >"$build/package-test/versions-$name.log" 2>&1 ||
    { cat "$build/package-test/versions-$name.log"; exit 1; }
}
versions mingw 0 -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_CXX_COMPILER="$cxx"
versions host 1 -DCMAKE_CXX_COMPILER=c++
# The engine's own build: the same compiler (thread model posix) as the
# drivers, nothing else of this tree.
cmake -S "$engine_source" -B "$engine" -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_PREFIX_PATH="$prefix" >"$build/package-test/engine-configure.log" ||
  { cat "$build/package-test/engine-configure.log"; exit 1; }
cmake --build "$engine" -j"${QX_JOBS:-6}" >"$build/package-test/engine-build.log" 2>&1 ||
  { cat "$build/package-test/engine-build.log"; exit 1; }
for f in package_host.exe qxdriver_opengl_r.dll qxdriver_dsound_r.dll qxdriver_openal_r.dll \
         "$gcc_runtime" libstdc++-6.dll libwinpthread-1.dll; do
  [ -f "$engine/$f" ] || { echo "package: the engine's build put no $f beside it"; exit 1; }
done
# The test bench only: Wine has no openal32.dll; the bridge's placeholder and
# its winelib DLL stand in for the one an engine machine has installed.
export WINEDLLPATH="$build/openal-bridge"
conf="$build/package-test/alsoft.conf"
printf '[general]\ndrivers=wave\nchannels=stereo\nfrequency=44100\nhrtf=false\n[wave]\nfile=%s\n' \
  "$build/package-test/openal.wav" >"$conf"
export ALSOFT_CONF="$conf"
cp "$build/bin/openal32.dll" "$engine/openal32.dll"
cd "$engine"
# The shipped 3D driver's frame trace, asked for its first frame (a file name
# relative to the working directory; the lines end in CR LF on Windows).
QX_GL_TRACE=frame_trace.txt QX_GL_TRACE_FRAMES=1 QX_TIMEOUT=120 "$root/tools/wine-run" ./package_host.exe
trace="$engine/frame_trace.txt"
grep -q '^SwapBuffers(h1) -> 1.$' "$trace" && [ "$(tail -1 "$trace" | tr -d '\r')" = "# end of frame 1" ] ||
  { echo "package: the frame trace of the installed driver is missing or incomplete"; exit 1; }
echo "package: frame trace of the installed driver, $(wc -l <"$trace") lines"
# The installed qxinfo beside the installed drivers: its JSON reads as JSON,
# and each of the three drivers loads and creates (the bench's openal32
# placeholder beside it, as for the engine).
cp "$build/bin/openal32.dll" "$prefix/bin/openal32.dll"
(cd "$build/package-test" && QX_TIMEOUT=120 "$root/tools/wine-run" "$prefix/bin/qxinfo.exe" --json \
  >"$build/package-test/qxinfo.json" 2>/dev/null)
python3 - "$build/package-test/qxinfo.json" <<'PY' || exit 1
import json, sys
report = json.load(open(sys.argv[1]))
created = [k for k in ('opengl', 'dsound', 'openal') if report.get(k, {}).get('created') is True]
if len(created) != 3:
    sys.exit('package: the installed qxinfo created only %s' % created)
PY
echo "package: the installed qxinfo.exe reports the three drivers"
