// Translation of vertex programs written in the NV_vertex_program language
// ("!!VP1.0") into the ARB_vertex_program language ("!!ARBvp1.0"), for cards
// that offer only the ARB extension.
//
// The translation checks the NV text as the NV extension would and reports
// the byte offset of the first error in it.  Register mapping:
//   v[n] and v[OPOS], v[WGHT], v[NRML], v[COL0], v[COL1], v[FOGC],
//   v[TEX0]..v[TEX7]                  -> vertex.attrib[n]
//   c[n], c[A0.x], c[A0.x + n], c[A0.x - n]
//                                     -> c[...], bound to program.env[0..95]
//   R0..R11, A0                       -> temporaries R0..R11, address register A0
//   o[HPOS], o[COL0], o[COL1], o[BFC0], o[BFC1], o[FOGC], o[PSIZ],
//   o[TEX0]..o[TEX7]                  -> result.position, result.color.front.primary,
//                                        ...secondary, result.color.back.primary,
//                                        ...secondary, result.fogcoord,
//                                        result.pointsize, result.texcoord[n]
// Instructions, swizzles, negation and write masks carry over unchanged.
// NV starts every temporary at (0, 0, 0, 0) and every result at (0, 0, 0, 1);
// ARB leaves them undefined, so the translation first clears the temporaries
// read before they are written and the results written only in part, and
// sets the primary colour when the program never writes it.
//
// Checks made: the header, instruction names and operand kinds, register
// ranges, swizzles of one or four components, write masks in xyzw order,
// scalar operands where the instruction needs them, at most one attribute and
// one parameter register per instruction, at most 128 instructions, a write
// to o[HPOS], the final END.  Text after END is ignored.
//
// Lacks: the "!!VP1.1" and "!!VSP1.0" forms and their options.
// Platform-free.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace QX3D {

struct CVertexProgramTranslation {
  // -1 when the NV text is valid; else the byte offset of the first error.
  int ErrorPosition = -1;
  // What was wrong (for the debug log), empty when valid.
  std::string Error;
  // The ARB program text (valid only when ErrorPosition is -1).
  std::string Text;
  // For each translated instruction: its offset in Text and the offset of the
  // instruction it came from in the NV text (increasing), so that an error
  // reported in the ARB text can be placed in the NV text.
  std::vector<std::pair<size_t, size_t> > Positions;

  // The NV offset of the instruction that holds ARB offset `arbPosition`
  // (0 before the first instruction).
  size_t nvPosition(size_t arbPosition) const;
};

CVertexProgramTranslation translateVertexProgramNVToARB(const char* text, size_t length);
inline CVertexProgramTranslation translateVertexProgramNVToARB(const std::string& text) {
  return translateVertexProgramNVToARB(text.data(), text.size());
}

}  // namespace QX3D
