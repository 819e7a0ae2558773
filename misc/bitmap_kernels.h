// The picture kernels of the hot paths, each with an SSE2 form chosen at run
// time (processor identification) and a plain form, both giving the same
// bytes as the rules they implement:
//   - swapRedBlue32: 32-bit pixels with bytes 0 and 2 exchanged (TGA's
//     blue-green-red-alpha to RGBA);
//   - buildMipLevelRGBA: one mipmap level from the previous one, each texel
//     (p1 + p2 + p3 + p4 + 2) >> 2 per channel;
//   - decodeDXTCLevel: a level of DXTC blocks to RGBA texels (the rules of
//     dxtc.h, the same bytes as decodeDXTCBlock); the SSE2 form computes a
//     block's palettes in 16-bit lanes and writes each row of four texels as
//     one 128-bit store.
// Lacks: AVX forms; SSE2 only where both sides halve (levels with a side of 1
// take the plain loop).
#pragma once
#include <cstddef>

#include "misc/bitmap.h"

namespace QXMISC {

// Whether the SSE2 forms are taken (the processor has SSE2).
bool pictureKernelsUseSSE2();

void swapRedBlue32(const uint8* src, uint8* dst, size_t pixels);

// The next mipmap level of a w x h RGBA level: (w + 1) / 2 x (h + 1) / 2
// texels, each the rounded mean of the 2 x 2 texels under it (a side of 1
// takes its texel twice).
void buildMipLevelRGBA(const uint8* src, uint32 w, uint32 h, uint8* dst);

// blocksPerRow x blockRows blocks of `format`, row after row, to texels in
// rows `stride` bytes apart (block n at column n % blocksPerRow, row
// n / blocksPerRow).  The blocks may lie at the start of the texel storage
// when stride is 16 x blocksPerRow (the level is decoded in place: from the
// last block to the first, each read before its texels are written).
void decodeDXTCLevel(CBitmap::TPixelFormat format, const uint8* blocks, uint32 blocksPerRow, uint32 blockRows,
                     uint8* rgba, uint32 stride);

}  // namespace QXMISC
