#!/bin/bash
# Fuzzes every file reader: builds the fuzz targets natively with clang's
# libFuzzer under AddressSanitizer and UBSan (build-fuzz/), then runs them all
# at once, each for SECONDS (default 60), and prints the inputs each ran.
#
#   bash tools/fuzz.sh [SECONDS]
#
# Targets: bitmap_dds_fuzz, bitmap_tga_fuzz, mem_stream_raw_fuzz,
# mem_stream_text_fuzz, wave_reader_fuzz (DirectSound driver),
# wave_file_al_fuzz (OpenAL driver).  Seeds are the test fixtures (pictures of
# misc/testdata, WAV files made with sox, a few stream scripts); each target's
# corpus grows in build-fuzz/corpus/NAME across runs.  An input that crashes,
# reads out of bounds, runs over 10 s or allocates over 64 MB (inputs are at
# most 64 KB) is kept in build-fuzz/artifacts/NAME/ and fails the run.
# QX_FUZZ_JOBS (default 6) caps how many targets run at the same time.
set -e
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
seconds="${1:-60}"
parallel="${QX_FUZZ_JOBS:-6}"
out="$root/build-fuzz"
targets=(bitmap_dds_fuzz bitmap_tga_fuzz mem_stream_raw_fuzz mem_stream_text_fuzz wave_reader_fuzz wave_file_al_fuzz)

CC=clang CXX=clang++ cmake -S . -B "$out" -DQX_FUZZ=ON >/dev/null
cmake --build "$out" -j8 --target qx_fuzzers >/dev/null

# Seeds.
seeds="$out/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"/{pictures,dds,tga,stream_raw,stream_text,wav}
cp misc/testdata/*.dds "$seeds/dds/"
cp misc/testdata/*.tga "$seeds/tga/"
for format in "-r 22050 -b 16 -e signed -c 1" "-r 11025 -b 8 -e unsigned -c 1" \
            "-r 44100 -b 16 -e signed -c 2" "-r 22050 -b 8 -e unsigned -c 2"; do
  name="$(echo "$format" | tr -dc '0-9a-z')"
  # shellcheck disable=SC2086
  sox -n $format "$seeds/wav/$name.wav" synth 0.01 sine 440 2>/dev/null
done
python3 - "$seeds" <<'PY'
import struct, sys
d = sys.argv[1]
def write(sub, name, script, data):
    with open(f"{d}/{sub}/{name}", "wb") as f:
        f.write(bytes([len(script)]) + bytes(script) + data)
# Raw: a uint32, a string, a byte vector, a version, a pointer, a bool vector.
raw = (struct.pack("<I", 258) + struct.pack("<i", 3) + b"abc" + struct.pack("<i", 2) + b"\x01\x02" +
       b"\xff" + struct.pack("<I", 300) + struct.pack("<Q", 7) + struct.pack("<i", 9) + b"CFuzzNode" +
       struct.pack("<I", 5) + struct.pack("<Q", 0) + struct.pack("<i", 10) + b"\x01\x02")
write("stream_raw", "mixed", [4, 12, 15, 17, 18, 14], raw)
write("stream_raw", "numbers", [0, 2, 4, 6, 8, 9, 1, 3, 5, 7, 10, 11, 20], bytes(range(64)))
# Text: the same kinds as tokens.
text = b"258 3 abc 7 -5 255 300 1.5 2.25 1 x 7 9 CFuzzNode5 0 ff 2 hi "
write("stream_text", "tokens", [4, 12, 2, 5, 0, 4, 8, 9, 10, 11, 18, 20, 13], text)
PY

mkdir -p "$out/logs"
status=0
running=0
for t in "${targets[@]}"; do
  case "$t" in
    bitmap_dds_fuzz) s=dds ;;
    bitmap_tga_fuzz) s=tga ;;
    mem_stream_raw_fuzz) s=stream_raw ;;
    mem_stream_text_fuzz) s=stream_text ;;
    *) s=wav ;;
  esac
  mkdir -p "$out/corpus/$t" "$out/artifacts/$t"
  (cd "$out/artifacts/$t" && "$out/bin/$t" "$out/corpus/$t" "$seeds/$s" -max_total_time="$seconds" \
     -max_len=65536 -malloc_limit_mb=64 -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
     -artifact_prefix="$out/artifacts/$t/" >"$out/logs/$t.log" 2>&1) &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then wait -n || true; running=$((running - 1)); fi
done
wait || true

for t in "${targets[@]}"; do
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/logs/$t.log" | tail -1)"
  if grep -q "^Done [0-9]* runs" "$out/logs/$t.log" && ! ls "$out/artifacts/$t"/crash-* "$out/artifacts/$t"/leak-* \
       "$out/artifacts/$t"/timeout-* "$out/artifacts/$t"/oom-* "$out/artifacts/$t"/slow-unit-* >/dev/null 2>&1; then
    printf '%-22s %12s inputs  ok\n' "$t" "${runs:-?}"
  else
    printf '%-22s %12s inputs  FAILED (build-fuzz/logs/%s.log, build-fuzz/artifacts/%s/)\n' "$t" "${runs:-?}" "$t" "$t"
    status=1
  fi
done
exit $status
