#!/bin/bash
# Makes the picture fixtures of the bitmap reader tests with ImageMagick (the
# nv_* files with nvcompress of Debian's libnvtt-bin, which only a new run of
# this script needs: the tests read the committed files), and
# beside each file ImageMagick's own decoding of it (NAME.rgba: 8-bit RGBA of
# level 0, top row first).  The results are committed; run again only to
# change the set.  ImageMagick writes no DXT3: those cases use hand-built
# blocks in the tests.
set -e
cd "$(dirname "$0")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# 16x8 with alpha: a gradient with a flat block (run-length packets) and one
# odd-sized 13x7 picture (rows that are no multiple of 4 pixels).
convert -size 16x8 xc:none -sparse-color bilinear \
  '0,0 red 15,0 lime 0,7 blue 15,7 rgba(255,255,0,0.3)' \
  -fill 'rgba(40,80,120,1)' -draw 'rectangle 0,0 6,3' "$tmp/src.png"
convert -size 13x7 xc:none -sparse-color bilinear \
  '0,0 white 12,0 rgba(0,128,255,0.5) 0,6 black 12,6 orange' \
  -fill gray50 -draw 'rectangle 8,2 12,6' "$tmp/odd.png"

make() {  # make OUT SRC ARGS...
  local out="$1" src="$2"
  shift 2
  convert "$src" "$@" "$out"
  # ImageMagick keeps the stored row order and only notes the origin:
  # -auto-orient applies it.
  convert "$out" -auto-orient -depth 8 "rgba:$out.rgba"
}

for base in src odd; do
  s="$tmp/$base.png"
  make "${base}_raw32_bl.tga" "$s" -compress None
  make "${base}_raw32_tl.tga" "$s" -orient TopLeft -compress None
  make "${base}_raw24_bl.tga" "$s" -alpha off -compress None
  make "${base}_raw24_tl.tga" "$s" -alpha off -orient TopLeft -compress None
  make "${base}_raw16_bl.tga" "$s" -alpha off -depth 5 -compress None
  make "${base}_rle32_bl.tga" "$s" -compress RLE
  make "${base}_rle32_tl.tga" "$s" -orient TopLeft -compress RLE
  make "${base}_rle24_bl.tga" "$s" -alpha off -compress RLE
  make "${base}_grey8_bl.tga" "$s" -alpha off -colorspace Gray -compress None
  make "${base}_grey8_tl.tga" "$s" -alpha off -colorspace Gray -orient TopLeft -compress None
  make "${base}_rlegrey8_bl.tga" "$s" -alpha off -colorspace Gray -compress RLE
done

# DXT1 and DXT5 with the full mipmap chain (16x8 -> 1x1: 5 levels).
make src_dxt1.dds "$tmp/src.png" -alpha off -define dds:compression=dxt1 -define dds:mipmaps=4
make src_dxt5.dds "$tmp/src.png" -define dds:compression=dxt5 -define dds:mipmaps=4
# A bigger one without mipmaps: 64x32 noise, every block different.
convert -size 64x32 xc: +noise Random -seed 5 "$tmp/noise.png"
make noise_dxt1.dds "$tmp/noise.png" -alpha off -define dds:compression=dxt1 -define dds:mipmaps=0
convert "$tmp/noise.png" \( -size 64x32 gradient:white-black \) -alpha off -compose CopyOpacity -composite "$tmp/noisea.png"
make noise_dxt5.dds "$tmp/noisea.png" -define dds:compression=dxt5 -define dds:mipmaps=0

# Files of a texture compressor (Debian's libnvtt-bin, nvcompress) whose
# lower levels are no multiple of 4: each level halves its sides rounding
# down (100x60 -> 50x30, 25x15, 12x7, 6x3, 3x1, 1x1).  ImageMagick reads only
# level 0 of a DDS, so beside each file, NAME.levels.rgba holds its decoding of
# every level in turn, each level cut out of the file behind a copy of the
# header with that level's size and one level.  ImageMagick's plasma is not
# the same from run to run: a new run makes other pictures (and so other
# files), each with its own matching NAME.levels.rgba.
le32() { printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"; }
nv() {  # nv OUT SRC BC BLOCKBYTES
  local out="$1" src="$2" bc="$3" bb="$4" w h levels at=128 k lw lh bytes
  nvcompress -nocuda -"$bc" -alpha "$src" "$out" >/dev/null
  w=$(identify -format %w "$src") h=$(identify -format %h "$src")
  levels=$(od -An -tu4 -j28 -N4 "$out" | tr -d ' ')
  : > "$out.levels.rgba"
  for ((k = 0, lw = w, lh = h; k < levels; ++k)); do
    bytes=$(( (lw + 3) / 4 * ((lh + 3) / 4) * bb ))
    {
      head -c 12 "$out"; le32 "$lh"; le32 "$lw"; le32 "$bytes"; head -c 28 "$out" | tail -c 4; le32 1
      tail -c +33 "$out" | head -c 96
      tail -c +$((at + 1)) "$out" | head -c "$bytes"
    } > "$tmp/level.dds"
    convert "$tmp/level.dds" -depth 8 "rgba:-" >> "$out.levels.rgba"
    at=$((at + bytes)) lw=$((lw / 2 > 1 ? lw / 2 : 1)) lh=$((lh / 2 > 1 ? lh / 2 : 1))
  done
  [ "$at" = "$(stat -c %s "$out")" ]  # every byte of the file is in a level
}
convert -seed 3 -size 100x60 plasma:fractal "$tmp/nv_100x60.png"
convert -seed 4 -size 52x36 plasma:fractal \( -size 52x36 gradient:white-black \) -alpha off \
  -compose CopyOpacity -composite "$tmp/nv_52x36.png"
convert -seed 5 -size 132x68 plasma:fractal \( -size 132x68 radial-gradient:white-black \) -alpha off \
  -compose CopyOpacity -composite "$tmp/nv_132x68.png"
nv nv_bc1_100x60.dds "$tmp/nv_100x60.png" bc1 8
nv nv_bc2_52x36.dds "$tmp/nv_52x36.png" bc2 16
nv nv_bc3_132x68.dds "$tmp/nv_132x68.png" bc3 16
