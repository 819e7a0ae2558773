// The native build has no OpenGL: the real table stays all null, and code
// built natively runs against an installed stand-in (gl_recorder.h).
#include "3d/driver/opengl/gl_entry_table.h"

namespace QX3D {

CGlEntryTable& realGlTable() {
  static CGlEntryTable table;
  return table;
}

}  // namespace QX3D
