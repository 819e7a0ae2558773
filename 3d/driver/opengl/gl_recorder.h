// CGlRecorder: a stand-in entry table that records every call the driver makes
// through gl(), for tests.
//
// Each call becomes one line of text, "name(arg, arg) -> result", printed as
// the entry's sig string in gl_entry_list.h says: enums in hex (0x0B71),
// integers in decimal, floats with %g, handles as h1, h2... in order of first
// appearance (so "DestroyWindow(h1)" can be matched with the CreateWindowExA
// that returned h1), pointers as "ptr" or "null".
//
// By default nothing is forwarded and every call answers 0 / null / FALSE.
// forwardTo(&realGlTable()) passes calls on to a real context.  On top of
// either, a test can:
//   - claim the strings of glGetString and wglGetExtensionsStringARB and any
//     value of glGetIntegerv (GL_MAX_TEXTURE_UNITS_ARB, GL_MAX_LIGHTS...);
//   - hide entry points from wglGetProcAddress (every listed entry is offered
//     otherwise, so any extension can be claimed);
//   - make a chosen call fail (answer 0, not forwarded) on every use or on its
//     n-th use only, or answer a fixed value.
// glGenTextures hands out 1, 2, 3... when nothing is forwarded.
//
// One recorder can be installed at a time; it uninstalls itself when destroyed.
// Platform-free.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "3d/driver/opengl/gl_entry_table.h"

namespace QX3D {

class CGlRecorder {
 public:
  CGlRecorder();
  ~CGlRecorder();
  CGlRecorder(const CGlRecorder&) = delete;
  CGlRecorder& operator=(const CGlRecorder&) = delete;

  // Makes gl() answer this recorder's table; uninstall restores the previous.
  void install();
  void uninstall();
  CGlEntryTable& table() { return _Table; }

  // Calls not failed or claimed go on to `target` (null: answer defaults).
  void forwardTo(CGlEntryTable* target) { _Forward = target; }
  CGlEntryTable* forwardTable() const { return _Forward; }

  void claimString(GLenum name, const std::string& value) { _Strings[name] = value; }
  void claimInteger(GLenum pname, GLint value) { _Integers[pname] = value; }
  void claimWglExtensions(const std::string& value) {
    _WglExtensions = value;
    _WglClaimed = true;
  }
  void hideProc(const std::string& name) { _Hidden.insert(name); }
  // Occurrence 0: every call fails; n: only the n-th call (counted from 1).
  void failCall(const std::string& name, int occurrence = 0) { _Failures[name].insert(occurrence); }
  // Every call answers `value` (cast to the result type), not forwarded.
  void answer(const std::string& name, uintptr_t value) { _Answers[name] = value; }

  const std::vector<std::string>& calls() const { return _Calls; }
  // The recorded lines of one entry, in order.
  std::vector<std::string> callsNamed(const std::string& name) const;
  // Lines whose entry name is one of `names`, in order (for order checks).
  std::vector<std::string> callsAmong(const std::set<std::string>& names) const;
  // Index of the first line equal to `line` at or after `from`; -1 if none.
  int indexOf(const std::string& line, int from = 0) const;
  // Every line, one per row.
  std::string text() const;
  void clear();

  // The printed form of an enum value: "0x0B71".
  static std::string hex(uint32_t value);

  // ---- used by the generated stubs ----
  static CGlRecorder* active() { return Active; }
  size_t begin(const char* name, const std::string& args);
  void appendResult(size_t line, const std::string& text) { _Calls[line] += " -> " + text; }
  // True when the call must not be forwarded; `word` is its answer.
  bool overridden(const char* name, uintptr_t& word);
  std::string handleName(const void* handle);
  bool claimedString(GLenum name, const char*& value) const;
  bool claimedInteger(GLenum pname, GLint& value) const;
  bool hidden(const char* name) const { return _Hidden.count(name) != 0; }
  bool wglClaimed() const { return _WglClaimed; }
  const char* wglExtensions() const { return _WglExtensions.c_str(); }
  GLuint nextTextureName() { return ++_LastTextureName; }

 private:
  static CGlRecorder* Active;
  CGlEntryTable _Table;
  CGlEntryTable* _Forward;
  CGlEntryTable* _Previous;
  bool _Installed;
  std::vector<std::string> _Calls;
  std::map<std::string, int> _CallCounts;
  std::map<const void*, int> _Handles;
  std::map<GLenum, std::string> _Strings;
  std::map<GLenum, GLint> _Integers;
  std::string _WglExtensions;
  bool _WglClaimed;
  std::set<std::string> _Hidden;
  std::map<std::string, std::set<int> > _Failures;
  std::map<std::string, uintptr_t> _Answers;
  GLuint _LastTextureName;
};

}  // namespace QX3D
