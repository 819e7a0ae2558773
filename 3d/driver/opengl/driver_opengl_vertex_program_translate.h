// Translation of vertex programs written in the NV_vertex_program language
// ("!!VP1.0", and "!!VP1.1" of NV_vertex_program1_1) into the
// ARB_vertex_program language ("!!ARBvp1.0"), for cards that offer only the
// ARB extension.
//
// The translation checks the NV text as the NV extension would and reports
// the byte offset of the first error in it.  Register mapping:
//   v[OPOS], v[NRML], v[COL0]         -> vertex.position, vertex.normal, vertex.color
//   v[COL1], v[FOGC]                  -> vertex.color.secondary, vertex.fogcoord, where
//                                        the target feeds them from their arrays
//   v[TEX0]..v[TEX7]                  -> vertex.texcoord[n], n below the target's units
//   the other v[n] (and v[WGHT])      -> vertex.attrib[n]
//     (NV's registers 0, 2 to 5 and 8 to 15 alias the conventional values, so
//     a value the vertex buffer lacks reads the current one, the colour set
//     with glColor for one; ARB's generic attributes alias none of them)
// (numbered registers v[n] map as their named twins)
//   c[n], c[A0.x], c[A0.x + n], c[A0.x - n]
//                                     -> c[...], bound to program.env[0..95]
//   R0..R11, A0                       -> temporaries R0..R11, address register A0
//   o[HPOS], o[COL0], o[COL1], o[BFC0], o[BFC1], o[FOGC], o[PSIZ],
//   o[TEX0]..o[TEX7]                  -> result.position, result.color.front.primary,
//                                        ...secondary, result.color.back.primary,
//                                        ...secondary, result.fogcoord,
//                                        result.pointsize, result.texcoord[n]
// Instructions, swizzles, negation and write masks carry over unchanged;
// "!!VP1.1" adds DPH, SUB and ABS (ARB has them), RCC (RCP with NV's clamp
// of the magnitude to 2^-64 .. 2^64 keeping the sign, through a temporary of
// its own whose bounds are computed once, without a parameter) and the
// option NV_position_invariant (ARB_position_invariant; the program may then
// not write o[HPOS]).
// NV starts every temporary at (0, 0, 0, 0), every result at (0, 0, 0, 1)
// and A0 at 0; ARB leaves them undefined, so the translation first clears
// the temporaries read before they are written, sets A0 when a relative read
// comes before any ARL, and starts every result component the program never
// writes (texture coordinate sets below the target's units).  These take no
// parameter (SWZ), and only the parameters read are bound (all 96 with
// relative reads), so a program stays within ARB's guaranteed 96.  A
// translation that would pass the target's native instruction limit is
// refused (Refusal).
//
// Checks made: the header, the option, instruction names (those of
// "!!VP1.1" only there) and operand kinds, register
// ranges, swizzles of one or four components, write masks in xyzw order,
// scalar operands where the instruction needs them, at most one attribute and
// one parameter register per instruction, at most 128 instructions, a write
// to o[HPOS] (none in a position-invariant program), the final END.  Text
// after END is ignored.
//
// Lacks: the "!!VSP1.0" form (state programs).
// Platform-free; its tables are constants, so translations may run on
// several threads at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace QX3D {

// What the card running the translation offers.
struct CVertexProgramTarget {
  // Texture coordinate sets fed from the texture coordinate arrays:
  // 0 to TexCoordUnits - 1.
  uint32_t TexCoordUnits = 8;
  // The secondary colour and the fog coordinate come from their own arrays.
  bool SecondaryColorArray = true;
  bool FogCoordArray = true;
  // GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB; 0: not checked.
  uint32_t MaxNativeInstructions = 0;
};

struct CVertexProgramTranslation {
  // -1 when the NV text is valid; else the byte offset of the first error.
  int ErrorPosition = -1;
  // What was wrong (for the debug log), empty when valid.
  std::string Error;
  // Not empty when the text is valid but the target cannot run its
  // translation (Text is then empty): why.
  std::string Refusal;
  // ARB instructions of the translation, start values included.
  int Instructions = 0;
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

CVertexProgramTranslation translateVertexProgramNVToARB(const char* text, size_t length,
                                                        const CVertexProgramTarget& target = CVertexProgramTarget());
inline CVertexProgramTranslation translateVertexProgramNVToARB(
    const std::string& text, const CVertexProgramTarget& target = CVertexProgramTarget()) {
  return translateVertexProgramNVToARB(text.data(), text.size(), target);
}

}  // namespace QX3D
