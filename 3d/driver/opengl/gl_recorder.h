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
// glGenTextures (and glGenBuffersARB) hand out 1, 2, 3... when nothing is
// forwarded.
//
// claimVertexArrayRange makes the recorder stand in for a card with
// GL_NV_vertex_array_range and GL_NV_fence (gl_recorder_var.cpp): the names
// are added to the extension string, wglAllocateMemoryNV hands out real
// memory up to a grant the test sets, the range declaration, the range client
// state and every fence are kept, and draws still go on to the forwarded
// context, reading that memory.  Each draw whose enabled arrays point into
// vertex memory stays pending until a fence set after it is finished;
// checkLock(pointer, bytes) counts the pending draws that read those bytes
// (a write through a lock would race with the card).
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

  // ---- the vertex array range and fence stand-in (gl_recorder_var.cpp) ----
  // Claims the extensions (GL_NV_vertex_array_range2 too when `range2`) and
  // GL_MAX_VERTEX_ARRAY_RANGE_ELEMENT_NV = maxVertices; wglAllocateMemoryNV
  // succeeds while the memory it handed out stays within grantBytes.
  void claimVertexArrayRange(uint32_t grantBytes, bool range2, GLint maxVertices = 65535);
  void setVertexMemoryGrant(uint32_t grantBytes) { _VarGrant = grantBytes; }
  struct CFenceState {
    bool Set = false;       // glSetFenceNV was called at least once
    bool Complete = false;  // finished (or tested true) since its last set
    uint64_t Mark = 0;      // draws made before its last set
  };
  const std::map<GLuint, CFenceState>& fences() const { return _Fences; }
  // Blocks handed out and not freed: address -> bytes.
  const std::map<const uint8_t*, uint32_t>& vertexMemoryBlocks() const { return _VarBlocks; }
  // The range client state (either enum) as the driver left it.
  bool rangeClientStateOn() const { return _RangeStateOn != 0; }
  const void* declaredRangeBase() const { return _DeclaredBase; }
  GLsizei declaredRangeSize() const { return _DeclaredSize; }
  // Pending draws reading [p, p + bytes); each one found also counts as a fault.
  int checkLock(const void* p, size_t bytes);
  // Misuse seen so far: finishing a fence never set, freeing unknown memory,
  // a fence condition other than GL_ALL_COMPLETED_NV, hazards found by checkLock.
  int varFaults() const { return _VarFaults; }
  uint64_t drawCount() const { return _DrawCount; }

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
  // True when emulate() must see the calls (a stand-in is claimed or nothing
  // is forwarded).
  bool emulating() const { return _VarClaimed || !_Forward; }
  // Keeps the stand-in's state for one call; true when the call is answered
  // here (`word`) and not forwarded.
  bool emulate(const char* name, const uintptr_t* args, size_t count, uintptr_t& word);
  bool varClaimed() const { return _VarClaimed; }
  // The extension string with the claimed names appended.
  const char* extensionsWithVar(const char* base);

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
  // The stand-in's state.
  bool _VarClaimed = false;
  bool _VarRange2 = false;
  uint32_t _VarGrant = 0;
  std::map<const uint8_t*, uint32_t> _VarBlocks;
  std::vector<const uint8_t*> _VarFreed;
  std::map<GLuint, CFenceState> _Fences;
  GLuint _LastFenceName = 0;
  GLuint _LastBufferName = 0;
  int _RangeStateOn = 0;
  const void* _DeclaredBase = nullptr;
  GLsizei _DeclaredSize = 0;
  uint32_t _ClientUnit = 0;
  std::map<uint32_t, const uint8_t*> _ArrayPointers;  // array key -> pointer
  std::set<uint32_t> _EnabledArrays;
  struct CPendingDraw {
    uint64_t Seq;
    std::vector<const uint8_t*> Reads;
  };
  std::vector<CPendingDraw> _PendingDraws;
  uint64_t _DrawCount = 0;
  int _VarFaults = 0;
  std::string _VarExtensions;
  bool inVertexMemory(const uint8_t* p) const;
  void varDraw();
  void finishFence(GLuint fence);
  void freeVertexMemory();
};

}  // namespace QX3D
