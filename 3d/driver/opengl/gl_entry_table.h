// CGlEntryTable: the table of entry points through which the driver makes
// every OpenGL, WGL and window-system call.
//
// One member per entry of gl_entry_list.h, a function pointer of the exact
// signature.  The driver always calls through gl():
//
//     gl().glEnable(GL_DEPTH_TEST);
//
// gl() is the real binding (opengl32 exports, the system DLLs, and extension
// functions once the extension registry bound them with wglGetProcAddress)
// unless a test installed another table, such as the recording stand-in of
// gl_recorder.h.  The extension pointers are process-wide: they are written by
// detection and never reset.
//
// Platform-free: no windows.h here, so code behind the table builds natively.
// On the native build the real table is all null; tests install a stand-in.
#pragma once
#include "3d/driver/opengl/gl_entry_list.h"

namespace QX3D {

struct CGlEntryTable {
#define QX_GL_TABLE_MEMBER(ret, name, params, args, sig) ret(QX_GLAPI* name) params = nullptr;
  QX_GL_ALL_ENTRIES(QX_GL_TABLE_MEMBER)
#undef QX_GL_TABLE_MEMBER

  // The member for an entry name, or null when the list has no such entry.
  void** slot(const char* name);
};

// Every entry's name and sig string, in list order (for tools and tests).
struct CGlEntryInfo {
  const char* Name;
  const char* Sig;
  size_t Offset;  // of the member in CGlEntryTable
};
const CGlEntryInfo* glEntryInfos(size_t& count);

// The real binding (bound at first use: core, wgl and system entries; the
// extension entries stay null until the registry binds them).
CGlEntryTable& realGlTable();

// The installed table; null means the real binding.
extern CGlEntryTable* ActiveGlTable;

// The table the driver calls through.
inline CGlEntryTable& gl() { return ActiveGlTable ? *ActiveGlTable : realGlTable(); }

// Makes `table` the one gl() answers (null: the real binding); returns the
// previous one.
CGlEntryTable* installGlTable(CGlEntryTable* table);

// Stores `value` in full as the window's user data (GWLP_USERDATA, -21),
// where the driver keeps its address for the window procedure.
inline void setWindowUserData(CGlEntryTable& g, TGlHandle wnd, const void* value) {
  const int32_t UserData = -21;
#ifdef _WIN64
  g.SetWindowLongPtrA(wnd, UserData, reinterpret_cast<intptr_t>(value));
#else
  // A 32-bit pointer fits the LONG exactly.
  g.SetWindowLongA(wnd, UserData, static_cast<int32_t>(reinterpret_cast<intptr_t>(value)));
#endif
}

}  // namespace QX3D
