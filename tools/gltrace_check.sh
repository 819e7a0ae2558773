#!/bin/bash
# The GL trace test: traces the demo's OpenGL scene (tools/gltrace.sh), replays
# the trace with glretrace and checks that
#  - the replay reports no OpenGL error;
#  - the replayed frame, at the demo's glReadPixels, is the demo's PNG: within
#    1 of 255 per channel, since the replay runs on 64-bit Mesa and the demo on
#    32-bit Mesa (README, "Tracing OpenGL outside the driver").
#   tools/gltrace_check.sh BUILD
set -e
build="$1"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$build/gltrace-test"
rm -rf "$dir"
mkdir -p "$dir/snapshots"
cd "$dir"
QX_GLTRACE_FILE=demo.trace "$root/tools/gltrace.sh" "$build/bin/qxdemo.exe" --opengl >demo.txt 2>&1 ||
  { cat demo.txt; echo "gltrace: the demo failed under the tracer"; exit 1; }
[ -s opengl_scene.png ] || { echo "gltrace: the demo wrote no frame"; exit 1; }
read_call="$(apitrace dump --color=never demo.trace | grep -m1 ' glReadPixels(' | cut -d' ' -f1)"
[ -n "$read_call" ] || { echo "gltrace: no glReadPixels in the trace"; exit 1; }
glretrace -S "$read_call" -s snapshots/ demo.trace >replay.txt 2>&1 || { cat replay.txt; exit 1; }
# glretrace names each OpenGL error it meets after the call ("warning:
# glGetError(glTexGeni) = GL_INVALID_ENUM") and the debug output's
# ("message: major api error").
if grep -E 'glGetError|api error|GL_INVALID|GL_OUT_OF' replay.txt; then
  echo "gltrace: the replay reports OpenGL errors"
  exit 1
fi
shot="snapshots/$(printf '%010d' "$read_call").png"
[ -s "$shot" ] || { cat replay.txt; echo "gltrace: no snapshot of call $read_call"; exit 1; }
# The largest difference of a channel (alpha aside: the pixel buffer has none),
# and how many pixels differ at all.
convert opengl_scene.png -alpha off demo_rgb.png
convert "$shot" -alpha off replay_rgb.png
max="$(convert demo_rgb.png replay_rgb.png -compose difference -composite -separate \
  -evaluate-sequence max -format '%[fx:round(maxima*255)]' info:)"
differ="$(compare -metric AE demo_rgb.png replay_rgb.png null: 2>&1 || true)"
echo "gltrace: replayed frame at call $read_call against the demo's PNG: $differ pixels differ, by $max at most"
[ "$(identify -format '%wx%h' replay_rgb.png)" = "$(identify -format '%wx%h' demo_rgb.png)" ] &&
  [ "$max" -le 1 ] || { echo "gltrace: the replayed frame is not the demo's"; exit 1; }
