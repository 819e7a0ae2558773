// The picture kernels of the hot paths, each with an SSE2 form chosen at run
// time (processor identification) and a plain form, all giving the same
// bytes as the rules they implement (the mipmap kernel and the DXTC decoder
// also have an AVX2 form, taken where the processor and the system offer
// AVX2):
//   - swapRedBlue32: 32-bit pixels with bytes 0 and 2 exchanged (TGA's
//     blue-green-red-alpha to RGBA);
//   - buildMipLevelRGBA: one mipmap level from the previous one, each texel
//     (p1 + p2 + p3 + p4 + 2) >> 2 per channel, from rounded byte averages
//     less the rounding they add (4 texels out per SSE2 step, 8 per AVX2
//     step);
//   - decodeDXTCLevel: a level of DXTC blocks to RGBA texels (the rules of
//     dxtc.h, the same bytes as decodeDXTCBlock); the SSE2 form computes a
//     block's palettes in 16-bit lanes and writes each row of four texels as
//     one 128-bit store; the AVX2 form decodes two neighbouring blocks at
//     once, picks texels by variable permutes and writes both blocks' row
//     as one 256-bit store.
// Any caller may run them: the vector forms realign the stack (the 32-bit
// Windows ABI promises 4 bytes), and nothing needs a static initializer to
// have run first.
// Lacks: an AVX2 form of the red-blue exchange (it takes SSE2 there); vector
// forms only where both sides halve (levels with a side of 1 or an odd side
// take the plain loop).
#pragma once
#include <cstddef>

#include "misc/bitmap.h"

namespace QXMISC {

// The forms of the kernels, each using what the previous one does and more.
enum TPictureKernelForm { PlainKernels = 0, SSE2Kernels, AVX2Kernels };

// Whether the SSE2 (or AVX2) forms are taken.
bool pictureKernelsUseSSE2();
// The best form of this processor: found on the first call of any kernel or
// of these, and taken unless set.
TPictureKernelForm pictureKernelsBestForm();
TPictureKernelForm pictureKernelsForm();
// Takes `form`, or the best form when the processor lacks it; answers the
// form taken.  For tests and benchmarks that compare the forms: not while
// other threads run the kernels.
TPictureKernelForm setPictureKernelsForm(TPictureKernelForm form);
// "plain", "SSE2", "AVX2".
const char* pictureKernelsFormName(TPictureKernelForm form);

void swapRedBlue32(const uint8* src, uint8* dst, size_t pixels);

// The next mipmap level of a w x h RGBA level: w2 x h2 texels with
// w2 = (w + 1) / 2 and h2 = (h + 1) / 2.  Along each side the step is
// s = side / side2: 2 for an even side, whose texel pairs are averaged, and 1
// for a side of 1 (its texel taken twice) or an odd side.  Each texel is
// (p1 + p2 + p3 + p4 + 2) >> 2 of the texels at columns x s and x s + (s - 1)
// and rows y s and y s + (s - 1).  So for an odd side texel x takes column x
// alone: the level is the first w2 columns (h2 rows) of the source, not a
// filtered picture of it.  buildMipMaps passes powers of two only, where every
// side above 1 is even.  A side of 0 writes nothing.
void buildMipLevelRGBA(const uint8* src, uint32 w, uint32 h, uint8* dst);

// blocksPerRow x blockRows blocks of `format`, row after row, to texels in
// rows `stride` bytes apart (block n at column n % blocksPerRow, row
// n / blocksPerRow).  The blocks may lie at the start of the texel storage
// when stride is 16 x blocksPerRow (the level is decoded in place: from the
// last block to the first, each read before its texels are written).
void decodeDXTCLevel(CBitmap::TPixelFormat format, const uint8* blocks, uint32 blocksPerRow, uint32 blockRows,
                     uint8* rgba, uint32 stride);

}  // namespace QXMISC
