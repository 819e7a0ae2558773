#!/bin/bash
# Pictures of a recorded sound scene, made with sox: a spectrogram (the
# mixed channels, 0 to 1.5 kHz, where a pitch change shows as a step) and the
# left and right levels over time (RMS of 50 ms windows in dB, left red,
# right blue, so a source circling the listener shows as the two curves
# taking turns).
#   tools/sound_pictures.sh SCENE.wav OUT_PREFIX "Title"
#   -> OUT_PREFIX_frequencies.png, OUT_PREFIX_levels.png
set -e
wav="$1" out="$2" title="$3"
sox "$wav" -n remix - rate 3k spectrogram -x 720 -y 160 -z 70 -t "$title: spectrogram" -o "${out}_frequencies.png"
raw="$(mktemp)"
ppm="$(mktemp --suffix=.ppm)"
sox "$wav" -t raw -e signed -b 16 -c 2 -r 8000 "$raw"
python3 - "$raw" "$ppm" <<'PY'
import math, struct, sys
data = open(sys.argv[1], "rb").read()
samples = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 4 * 4])
window = 400  # 50 ms at 8 kHz
levels = []
for start in range(0, len(samples) // 2 - window + 1, window):
    chunk = samples[2 * start : 2 * (start + window)]
    rms = [math.sqrt(sum(v * v for v in chunk[c::2]) / window) / 32768 for c in (0, 1)]
    levels.append([20 * math.log10(max(r, 1e-4)) for r in rms])
w, h, top, bottom = 720, 200, 0.0, -50.0
img = [[(255, 255, 255)] * w for _ in range(h)]
for db in range(0, -51, -10):  # grid every 10 dB
    y = int((top - db) / (top - bottom) * (h - 1))
    for x in range(w):
        img[y][x] = (215, 215, 215)
for sec in range(0, 100):  # a tick each second
    x = int(sec * 20 / max(len(levels), 1) * (w - 1))
    if x >= w:
        break
    for y in range(h):
        img[y][x] = (215, 215, 215)
colours = ((200, 0, 0), (0, 0, 200))
for c in (0, 1):
    prev = None
    for i, l in enumerate(levels):
        x = int(i / max(len(levels) - 1, 1) * (w - 1))
        y = int(min(max((top - l[c]) / (top - bottom), 0), 1) * (h - 1))
        if prev:
            x0, y0 = prev
            steps = max(abs(x - x0), abs(y - y0), 1)
            for s in range(steps + 1):
                xx, yy = x0 + (x - x0) * s // steps, y0 + (y - y0) * s // steps
                for dy in (0, 1):
                    if 0 <= yy + dy < h:
                        img[yy + dy][xx] = colours[c]
        prev = (x, y)
with open(sys.argv[2], "wb") as f:
    f.write(b"P6 %d %d 255\n" % (w, h))
    f.write(bytes(v for row in img for px in row for v in px))
PY
convert "$ppm" -bordercolor white -border 0x22 -gravity north -font DejaVu-Sans -pointsize 13 \
  -annotate +0+3 "$title: left (red) and right (blue) level, 0 to -50 dB, a line each second" "${out}_levels.png"
rm -f "$raw" "$ppm"
