// Software decoding of S3TC/DXTC blocks: one 4x4 block to RGBA texels.
//
//   DXTC1       8 bytes: two 5:6:5 colours and 2-bit indices; opaque (alpha
//               255 on every texel, a deliberate choice: see bitmap.h).
//   DXTC1Alpha  the same; in three-colour mode (c0 <= c1) index 3 is
//               transparent black.
//   DXTC3       16 bytes: 4-bit explicit alpha per texel, then a colour block.
//   DXTC5       16 bytes: two alpha end points and 3-bit alpha indices, then a
//               colour block.
// Interpolated colours are (171 e0 + 85 e1) >> 8 and (85 e0 + 171 e1) >> 8;
// interpolated alphas ((256 - t) a1 + t a0) >> 8 with t = 219, 183, ... (see
// decodeAlpha5).
#pragma once
#include "misc/bitmap.h"

namespace QXMISC {

// Writes the block's 16 texels, 4 bytes each, into rows `stride` bytes apart.
// The plain statement of the rules: conversions decode whole levels with
// decodeDXTCLevel (bitmap_kernels.h), which its test holds to this one.
// `format` is one of the four block formats.
void decodeDXTCBlock(CBitmap::TPixelFormat format, const uint8* block, uint8* rgba, uint32 stride);

}  // namespace QXMISC
