#!/bin/bash
# Runs the DirectInput sample (qxdemo --input) and drives it with xdotool:
# mouse moves, clicks and a double click, typed text.  The last frame is saved
# as demo-output/input_demo.png.  To try it by hand instead, run
#   tools/demo.sh --input --seconds 120
# and send input to the display with xdotool (mousemove_relative, click, type).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# shellcheck source=tools/setup.sh
source tools/setup.sh
set -e
cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake >/dev/null
cmake --build build -j"$(nproc)" --target qxdemo
mkdir -p demo-output
cd demo-output
rm -f input_demo.png
QX_TIMEOUT=60 "$root/tools/wine-run" "$root/build/bin/qxdemo.exe" --input --seconds 14 --png input_demo.png &
demo=$!
wnd=""
for _ in $(seq 100); do
  wnd="$(xdotool search --name "qxdriver DirectInput sample" 2>/dev/null | head -1)" && [ -n "$wnd" ] && break
  sleep 0.1
done
[ -n "$wnd" ] || { echo "input demo: no window" >&2; wait $demo; exit 1; }
sleep 1
xdotool windowfocus "$wnd"
step() { for _ in $(seq "$1"); do xdotool mousemove_relative -- "$2" "$3"; sleep 0.03; done; }
step 15 -8 -4
xdotool click 1
step 12 10 2
xdotool click 1 click 1
step 10 4 8
xdotool click 3
step 6 -6 -6
xdotool type --delay 80 "Hello, DirectInput!"
step 8 3 -2
wait $demo
