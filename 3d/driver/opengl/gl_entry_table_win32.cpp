// The real entry table: GL 1.1 and wgl functions from opengl32.dll, the
// window-system functions from gdi32, user32 and kernel32.  Extension entries
// are left null here; the extension registry fills them through
// gl().wglGetProcAddress once a context is current.
#include <windows.h>

#include "3d/driver/opengl/gl_entry_table.h"

namespace QX3D {

static void bindFrom(CGlEntryTable& t, const char* name, HMODULE const* modules, int count) {
  void** s = t.slot(name);
  for (int i = 0; i < count && s; ++i) {
    if (!modules[i]) continue;
    FARPROC p = GetProcAddress(modules[i], name);
    if (p) {
      *s = reinterpret_cast<void*>(p);
      return;
    }
  }
}

CGlEntryTable& realGlTable() {
  static CGlEntryTable table;
  static bool bound = false;
  if (!bound) {
    bound = true;
    HMODULE gl = LoadLibraryA("opengl32.dll");
    HMODULE sys[] = {LoadLibraryA("gdi32.dll"), LoadLibraryA("user32.dll"), GetModuleHandleA("kernel32.dll")};
#define QX_GL_BIND_CORE(ret, name, params, args, sig) bindFrom(table, #name, &gl, 1);
    QX_GL_CORE_ENTRIES(QX_GL_BIND_CORE)
    QX_GL_WGL_ENTRIES(QX_GL_BIND_CORE)
#undef QX_GL_BIND_CORE
#define QX_GL_BIND_SYS(ret, name, params, args, sig) bindFrom(table, #name, sys, 3);
    QX_GL_SYSTEM_ENTRIES(QX_GL_BIND_SYS)
#undef QX_GL_BIND_SYS
  }
  return table;
}

}  // namespace QX3D
