// The real entry table: GL 1.1 and wgl functions from opengl32.dll, the
// window-system functions from gdi32, user32 and kernel32.  Extension entries
// are left null here; the extension registry fills them through
// gl().wglGetProcAddress once a context is current.  A GL 1.1 or wgl entry
// opengl32.dll does not export stays null and is named in a warning.
#include <windows.h>

#include "3d/driver/opengl/gl_entry_table.h"
#include "misc/log.h"

namespace QX3D {

// True when one of the modules exports `name` (its slot then holds it).
static bool bindFrom(CGlEntryTable& t, const char* name, HMODULE const* modules, int count) {
  void** s = t.slot(name);
  for (int i = 0; i < count && s; ++i) {
    if (!modules[i]) continue;
    FARPROC p = GetProcAddress(modules[i], name);
    if (p) {
      *s = reinterpret_cast<void*>(p);
      return true;
    }
  }
  return false;
}

static void bindCore(CGlEntryTable& t, const char* name, HMODULE gl) {
  if (!bindFrom(t, name, &gl, 1)) qxWarning("opengl32.dll does not export %s: it stays null", name);
}

CGlEntryTable& realGlTable() {
  static CGlEntryTable table;
  static bool bound = false;
  if (!bound) {
    bound = true;
    HMODULE gl = LoadLibraryA("opengl32.dll");
    HMODULE sys[] = {LoadLibraryA("gdi32.dll"), LoadLibraryA("user32.dll"), GetModuleHandleA("kernel32.dll")};
#define QX_GL_BIND_CORE(ret, name, params, args, sig) bindCore(table, #name, gl);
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
