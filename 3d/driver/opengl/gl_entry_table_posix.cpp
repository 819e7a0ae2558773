// The native build has no OpenGL and no window system: the real table binds
// every core, WGL and system entry to a function that does nothing and answers
// zero, as OpenGL does without a current context.  Extension entries stay
// null (no extension is present).  Tests install a stand-in (gl_recorder.h).
#include "3d/driver/opengl/gl_entry_table.h"

namespace QX3D {

namespace {

template <class F>
struct CNoOp;
template <class R, class... A>
struct CNoOp<R(A...)> {
  static R QX_GLAPI call(A...) { return R(); }
};
template <class... A>
struct CNoOp<void(A...)> {
  static void QX_GLAPI call(A...) {}
};

CGlEntryTable makeNoOpTable() {
  CGlEntryTable t;
#define QX_GL_NOOP(ret, name, params, args, sig) t.name = &CNoOp<ret params>::call;
  QX_GL_CORE_ENTRIES(QX_GL_NOOP)
  QX_GL_WGL_ENTRIES(QX_GL_NOOP)
  QX_GL_SYSTEM_ENTRIES(QX_GL_NOOP)
#undef QX_GL_NOOP
  return t;
}

}  // namespace

CGlEntryTable& realGlTable() {
  static CGlEntryTable table = makeNoOpTable();
  return table;
}

}  // namespace QX3D
