#!/bin/bash
# Makes the picture fixtures of the bitmap reader tests with ImageMagick, and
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

# 100x60 DXT1 with its 8 levels (100x60 -> 1x1): sides that halve to no
# multiple of 4 (50x30, 25x15, 13x8...), levels in whole 4x4 blocks.
# ImageMagick makes no mipmaps for such sides, so each level is compressed on
# its own and the levels are joined behind the first file's header, whose
# mipmap count becomes 8 (flag 0x20000, caps 0x401008).  Beside it,
# wide_dxt1.dds.levels.rgba: ImageMagick's decoding of every level in turn.
convert -size 100x60 xc:none -sparse-color bilinear \
  '0,0 red 99,0 lime 0,59 blue 99,59 rgba(255,255,0,0.3)' \
  -fill 'rgba(40,80,120,1)' -draw 'rectangle 10,10 37,29' -alpha off "$tmp/wide.png"
: > "$tmp/levels"
: > wide_dxt1.dds.levels.rgba
for s in 100x60 50x30 25x15 13x8 7x4 4x2 2x1 1x1; do
  convert "$tmp/wide.png" -resize "$s!" -define dds:compression=dxt1 -define dds:mipmaps=0 "$tmp/l.dds"
  tail -c +129 "$tmp/l.dds" >> "$tmp/levels"
  convert "$tmp/l.dds" -depth 8 "rgba:-" >> wide_dxt1.dds.levels.rgba
  [ "$s" = 100x60 ] && head -c 128 "$tmp/l.dds" > "$tmp/header"
done
le32() { printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"; }
{
  head -c 8 "$tmp/header"; le32 $((0x81007 | 0x20000)); tail -c +13 "$tmp/header" | head -c 16
  le32 8; tail -c +33 "$tmp/header" | head -c 76; le32 $((0x401008)); tail -c +113 "$tmp/header"
  cat "$tmp/levels"
} > wide_dxt1.dds
