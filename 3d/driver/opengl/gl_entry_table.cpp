// The platform-free half of the entry table: name look-up and installation.
#include "3d/driver/opengl/gl_entry_table.h"

#include <cstring>

namespace QX3D {

// Builds one row of name, signature and member offset per listed entry, so slot() can find a table
// member by its text name, and swaps the table that gl() answers.
static const CGlEntryInfo EntryInfos[] = {
#define QX_GL_INFO(ret, name, params, args, sig) {#name, sig, offsetof(CGlEntryTable, name)},
    QX_GL_ALL_ENTRIES(QX_GL_INFO)
#undef QX_GL_INFO
};

const CGlEntryInfo* glEntryInfos(size_t& count) {
  count = sizeof(EntryInfos) / sizeof(EntryInfos[0]);
  return EntryInfos;
}

void** CGlEntryTable::slot(const char* name) {
  if (!name) return nullptr;
  for (const CGlEntryInfo& e : EntryInfos)
    if (std::strcmp(e.Name, name) == 0)
      return reinterpret_cast<void**>(reinterpret_cast<char*>(this) + e.Offset);
  return nullptr;
}

CGlEntryTable* ActiveGlTable = nullptr;

CGlEntryTable* installGlTable(CGlEntryTable* table) {
  // Null is replaced by the real table here, so passing the result back later restores the binding
  // that was in use.
  CGlEntryTable* previous = ActiveGlTable ? ActiveGlTable : &realGlTable();
  ActiveGlTable = table;
  return previous;
}

}  // namespace QX3D
