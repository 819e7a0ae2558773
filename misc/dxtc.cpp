// DXTC block decoding (the rules are in dxtc.h).
#include "misc/dxtc.h"

namespace QXMISC {

namespace {

// Builds the value from single bytes, low byte first, so the block needs no alignment and the
// host's byte order does not matter.
uint32 read16(const uint8* p) { return p[0] | (p[1] << 8); }
uint32 read32(const uint8* p) { return read16(p) | (read16(p + 2) << 16); }

// Widens each field by repeating its top bits in the low ones, so both ends of the range are
// exact: 31 gives 248 | 7 = 255 and 0 stays 0. Red is not masked, so c must fit in 16 bits.
void expand565(uint32 c, uint8* rgb) {
  uint32 r = c >> 11, g = (c >> 5) & 63, b = c & 31;
  rgb[0] = static_cast<uint8>((r << 3) | (r >> 2));
  rgb[1] = static_cast<uint8>((g << 2) | (g >> 4));
  rgb[2] = static_cast<uint8>((b << 3) | (b >> 2));
}

// The four palette entries of a colour block; `punchThrough` makes index 3 of
// the three-colour mode transparent.
void colourPalette(const uint8* block, bool punchThrough, uint8 palette[4][4]) {
  uint32 c0 = read16(block), c1 = read16(block + 2);
  expand565(c0, palette[0]);
  expand565(c1, palette[1]);
  for (int i = 0; i < 4; ++i) palette[i][3] = 255;
  // The mode depends on the raw 16-bit values, not the expanded colours; equal end points take the
  // three-colour branch.
  if (c0 > c1) {
    for (int ch = 0; ch < 3; ++ch) {
      // The weights add up to 256, so the shift cannot overflow a byte: end points 255 and 0 give
      // 170 here and 84 below.
      palette[2][ch] = static_cast<uint8>((171 * palette[0][ch] + 85 * palette[1][ch]) >> 8);
      palette[3][ch] = static_cast<uint8>((85 * palette[0][ch] + 171 * palette[1][ch]) >> 8);
    }
  } else {
    for (int ch = 0; ch < 3; ++ch) {
      palette[2][ch] = static_cast<uint8>((palette[0][ch] + palette[1][ch]) >> 1);
      palette[3][ch] = 0;
    }
    if (punchThrough) palette[3][3] = 0;
  }
}

void decodeColour(const uint8* block, bool punchThrough, uint8* rgba, uint32 stride) {
  uint8 palette[4][4];
  colourPalette(block, punchThrough, palette);
  uint32 indices = read32(block + 4);
  for (uint32 y = 0; y < 4; ++y)
    for (uint32 x = 0; x < 4; ++x) {
      const uint8* c = palette[(indices >> (2 * (4 * y + x))) & 3];
      uint8* t = rgba + y * stride + 4 * x;
      t[0] = c[0];
      t[1] = c[1];
      t[2] = c[2];
      t[3] = c[3];
    }
}

void decodeAlpha3(const uint8* block, uint8* rgba, uint32 stride) {
  for (uint32 i = 0; i < 16; ++i) {
    // The even texel of each pair takes the low nibble.
    uint32 v = (block[i / 2] >> (4 * (i & 1))) & 15;
    // Multiplying by 17 repeats the nibble, so 15 becomes 255.
    rgba[(i / 4) * stride + 4 * (i % 4) + 3] = static_cast<uint8>(v * 17);
  }
}

void decodeAlpha5(const uint8* block, uint8* rgba, uint32 stride) {
  uint32 a0 = block[0], a1 = block[1];
  uint8 palette[8];
  palette[0] = static_cast<uint8>(a0);
  palette[1] = static_cast<uint8>(a1);
  static const uint32 eight[6] = {219, 183, 146, 110, 73, 37};
  static const uint32 six[4] = {204, 154, 102, 51};
  if (a0 > a1) {
    for (int k = 0; k < 6; ++k) palette[2 + k] = static_cast<uint8>(((256 - eight[k]) * a1 + eight[k] * a0) >> 8);
  } else {
    for (int k = 0; k < 4; ++k) palette[2 + k] = static_cast<uint8>(((256 - six[k]) * a1 + six[k] * a0) >> 8);
    palette[6] = 0;
    palette[7] = 255;
  }
  // Three-bit indices cross byte boundaries (texel 2 uses bits 6 to 8), so all 48 bits are
  // gathered first.
  uint64 bits = 0;
  for (int k = 0; k < 6; ++k) bits |= static_cast<uint64>(block[2 + k]) << (8 * k);
  for (uint32 i = 0; i < 16; ++i)
    rgba[(i / 4) * stride + 4 * (i % 4) + 3] = palette[(bits >> (3 * i)) & 7];
}

}  // namespace

void decodeDXTCBlock(CBitmap::TPixelFormat format, const uint8* block, uint8* rgba, uint32 stride) {
  switch (format) {
    case CBitmap::DXTC1: decodeColour(block, false, rgba, stride); break;
    case CBitmap::DXTC1Alpha: decodeColour(block, true, rgba, stride); break;
    case CBitmap::DXTC3:
      // Colour must come first: decodeColour writes all four channels, and would overwrite the
      // block's alpha if it ran second.
      decodeColour(block + 8, false, rgba, stride);
      decodeAlpha3(block, rgba, stride);
      break;
    case CBitmap::DXTC5:
      decodeColour(block + 8, false, rgba, stride);
      decodeAlpha5(block, rgba, stride);
      break;
    default: break;
  }
}

}  // namespace QXMISC
