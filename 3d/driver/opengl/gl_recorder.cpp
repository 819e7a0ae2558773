// The recording stand-in: one generated stub per entry of gl_entry_list.h,
// plus hand-written stubs for the queries a test claims answers for.
#include "3d/driver/opengl/gl_recorder.h"

#include <cstdio>
#include <cstring>
#include <tuple>
#include <type_traits>

namespace QX3D {

// Records calls as text and decides what each one answers. A generated stub logs its line first,
// then takes the first answer it finds: a failure or fixed value, the emulation, the forward
// table, and last zero. Stubs are plain functions without an object, so they reach the recorder
// through Active, which they dereference unchecked; install() must therefore come before any call
// through the table. The stubs are built once in a shared table that each recorder copies.
CGlRecorder* CGlRecorder::Active = nullptr;

std::string CGlRecorder::hex(uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof(buf), "0x%04X", value);
  return buf;
}

namespace {

// Prints the arguments of one call as its sig string says.
class CArgPrinter {
 public:
  CArgPrinter(CGlRecorder& rec, const char* kinds) : _Rec(rec), _Kinds(kinds) {}

  template <class T>
  void put(T value) {
    // Each argument uses up one character of the sig string. Once the string runs out, the rest
    // count as 'p': pointers print as ptr or null, integers in decimal.
    char kind = *_Kinds ? *_Kinds++ : 'p';
    if (!_Out.empty()) _Out += ", ";
    putValue(kind, value);
  }
  template <class T>
  void putValue(char kind, T value) {
    char buf[64];
    if constexpr (std::is_floating_point<T>::value) {
      std::snprintf(buf, sizeof(buf), "%g", static_cast<double>(value));
      _Out += buf;
    } else if constexpr (std::is_integral<T>::value) {
      long long v = static_cast<long long>(value);
      if (kind == 'e' || kind == 'E') {
        // Kept for a later 'v' argument, whose length depends on the pname before it. The latest
        // enum wins, so with a light and then a pname it is the pname that counts.
        _LastEnum = static_cast<uint32_t>(value);
        _Out += CGlRecorder::hex(static_cast<uint32_t>(value));
      } else if (kind == 'b') {
        _Out += v ? "1" : "0";
      } else {
        std::snprintf(buf, sizeof(buf), "%lld", v);
        _Out += buf;
      }
      // Kept as the element count of a later 'N' array. Enums and booleans overwrite it too, so
      // the count must be the last integral argument before the array.
      _LastInt = v;
    } else if constexpr (std::is_pointer<T>::value) {
      putPointer(kind, reinterpret_cast<const void*>(value));
    } else {
      _Out += "?";
    }
  }
  const std::string& text() const { return _Out; }

 private:
  void floats(const float* f, int n) {
    _Out += "{";
    char buf[32];
    for (int i = 0; i < n; ++i) {
      std::snprintf(buf, sizeof(buf), i ? ",%g" : "%g", f[i]);
      _Out += buf;
    }
    _Out += "}";
  }
  // Says how many floats may be read behind a 'v' pointer. An unlisted pname gives 1, so a pointer
  // to a single float is not read past its end; GL_SPOT_DIRECTION gives 3.
  static int vectorLength(uint32_t pname) {
    switch (pname) {
      case GL_AMBIENT: case GL_DIFFUSE: case GL_SPECULAR: case GL_POSITION: case GL_EMISSION:
      case GL_AMBIENT_AND_DIFFUSE: case GL_FOG_COLOR: case GL_TEXTURE_ENV_COLOR:
      case GL_LIGHT_MODEL_AMBIENT: case GL_TEXTURE_BORDER_COLOR: case GL_OBJECT_PLANE: case GL_EYE_PLANE:
        return 4;
      case GL_SPOT_DIRECTION:
        return 3;
      default:
        return 1;
    }
  }
  void putPointer(char kind, const void* p) {
    if (kind == 'h') {
      _Out += _Rec.handleName(p);
      return;
    }
    if (!p) {
      _Out += "null";
      return;
    }
    char buf[96];
    switch (kind) {
      case 's':
        _Out += "\"";
        _Out += static_cast<const char*>(p);
        _Out += "\"";
        break;
      case 'v':
        floats(static_cast<const float*>(p), vectorLength(_LastEnum));
        break;
      case 'm':
        floats(static_cast<const float*>(p), 16);
        break;
      case 'M': {
        const double* d = static_cast<const double*>(p);
        float f[16];
        // Narrowed to float so that a double matrix prints in the same form as an 'm' one.
        for (int i = 0; i < 16; ++i) f[i] = static_cast<float>(d[i]);
        floats(f, 16);
        break;
      }
      case 'N': {
        const uint32_t* u = static_cast<const uint32_t*>(p);
        _Out += "{";
        // Prints at most 64 elements. A count of 2 before the values 5 and 6 gives {5,6}; a zero
        // or negative count gives {}.
        for (long long i = 0; i < _LastInt && i < 64; ++i) {
          std::snprintf(buf, sizeof(buf), i ? ",%u" : "%u", u[i]);
          _Out += buf;
        }
        _Out += "}";
        break;
      }
      case 'P': {
        // Pixel format descriptor: flags at 4, colour bits at 9, depth bits at 23.
        const uint8_t* b = static_cast<const uint8_t*>(p);
        uint32_t flags;
        // Copied byte by byte because a byte pointer promises no alignment for a 32-bit read.
        std::memcpy(&flags, b + 4, 4);
        std::snprintf(buf, sizeof(buf), "pfd{flags=0x%X,color=%u,depth=%u}", flags, b[9], b[23]);
        _Out += buf;
        break;
      }
      case 'R': {
        const CGlRect* r = static_cast<const CGlRect*>(p);
        std::snprintf(buf, sizeof(buf), "{%d,%d,%d,%d}", r->left, r->top, r->right, r->bottom);
        _Out += buf;
        break;
      }
      case 'A': {
        const int32_t* a = static_cast<const int32_t*>(p);
        _Out += "{";
        for (int i = 0; a[i] != 0 && i < 64; ++i) {
          _Out += i ? "," : "";
          _Out += CGlRecorder::hex(static_cast<uint32_t>(a[i]));
        }
        _Out += "}";
        break;
      }
      default:
        _Out += "ptr";
        break;
    }
  }

  CGlRecorder& _Rec;
  const char* _Kinds;
  std::string _Out;
  uint32_t _LastEnum = 0;
  long long _LastInt = 0;
};

template <class... A>
std::string printArgs(CGlRecorder& rec, const char* sig, const std::tuple<A...>& args) {
  // The first sig character describes the result, so the arguments start at the second: in "pe",
  // 'p' is the result and 'e' the one argument.
  CArgPrinter printer(rec, sig + 1);
  // The comma fold runs strictly left to right, which put() needs: it consumes sig characters in
  // order and remembers earlier enums and counts.
  std::apply([&](const A&... a) { (printer.put(a), ...); }, args);
  return printer.text();
}

template <class R>
R zero() {
  if constexpr (!std::is_void<R>::value) return R();
}

template <class R>
R fromWord(uintptr_t w) {
  if constexpr (std::is_pointer<R>::value)
    return reinterpret_cast<R>(w);
  else if constexpr (!std::is_void<R>::value)
    return static_cast<R>(w);
}

// The arguments of a call as machine words, for the stand-in's emulation
// (floating-point values read as 0).
struct CArgWords {
  uintptr_t Words[12];
  size_t Count = 0;
  template <class... A>
  explicit CArgWords(A... a) {
    (push(a), ...);
  }
  template <class T>
  void push(T v) {
    uintptr_t w = 0;
    if constexpr (std::is_pointer<T>::value) w = reinterpret_cast<uintptr_t>(v);
    else if constexpr (std::is_integral<T>::value) w = static_cast<uintptr_t>(v);
    // A floating-point argument still takes a place, so a word's index equals its parameter's
    // position. Arguments past the twelfth are dropped.
    if (Count < 12) Words[Count++] = w;
  }
};

// Runs the body of a call and appends its printed result.
template <class R, class F>
R run(CGlRecorder& rec, size_t line, const char* sig, F&& body) {
  // The body runs before the result is printed, and the text is then added to the line begin()
  // created. The printer gets the whole sig string here, so its first character, the result kind,
  // is the one used.
  if constexpr (std::is_void<R>::value) {
    body();
  } else {
    R value = body();
    CArgPrinter printer(rec, sig);
    printer.put(value);
    rec.appendResult(line, printer.text());
    return value;
  }
}

// The arguments are printed before the body runs, so a new handle among them is numbered before a
// new one in the result: h1 for the argument, h2 for the answer. An overridden call reaches
// neither the emulation nor the forward table, even when it returns void. A null member in the
// forward table falls through to zero instead of being called.
#define QX_REC_STUB(ret, name, params, args, sig)                                          \
  ret QX_GLAPI rec_##name params {                                                         \
    CGlRecorder& qxRec_ = *CGlRecorder::active();                                          \
    size_t qxLine_ = qxRec_.begin(#name, printArgs(qxRec_, sig, std::make_tuple args));    \
    return run<ret>(qxRec_, qxLine_, sig, [&]() -> ret {                                   \
      uintptr_t qxWord_ = 0;                                                               \
      if (qxRec_.overridden(#name, qxWord_)) return fromWord<ret>(qxWord_);                \
      if (qxRec_.emulating()) {                                                            \
        const CArgWords qxW_ = CArgWords args;                                             \
        if (qxRec_.emulate(#name, qxW_.Words, qxW_.Count, qxWord_))                         \
          return fromWord<ret>(qxWord_);                                                   \
      }                                                                                    \
      CGlEntryTable* qxFw_ = qxRec_.forwardTable();                                        \
      if (qxFw_ && qxFw_->name) return qxFw_->name args;                                   \
      return zero<ret>();                                                                  \
    });                                                                                    \
  }
QX_GL_ALL_ENTRIES(QX_REC_STUB)
#undef QX_REC_STUB

// ---- queries with claimed answers ----

const GLubyte* QX_GLAPI recGetString(GLenum name) {
  CGlRecorder& r = *CGlRecorder::active();
  size_t line = r.begin("glGetString", printArgs(r, "pe", std::make_tuple(name)));
  return run<const GLubyte*>(r, line, "pe", [&]() -> const GLubyte* {
    uintptr_t word = 0;
    if (r.overridden("glGetString", word)) return reinterpret_cast<const GLubyte*>(word);
    const char* claimed = nullptr;
    CGlEntryTable* fw = r.forwardTable();
    if (!r.claimedString(name, claimed))
      claimed = fw && fw->glGetString ? reinterpret_cast<const char*>(fw->glGetString(name)) : nullptr;
    if (name == GL_EXTENSIONS && r.varClaimed()) claimed = r.extensionsWithVar(claimed);
    return reinterpret_cast<const GLubyte*>(claimed);
  });
}

void QX_GLAPI recGetIntegerv(GLenum pname, GLint* params) {
  CGlRecorder& r = *CGlRecorder::active();
  // The pointer is logged as ptr or null, not as a value, because nothing has been written through
  // it yet.
  r.begin("glGetIntegerv", printArgs(r, "-ep", std::make_tuple(pname, params)));
  GLint claimed = 0;
  if (r.claimedInteger(pname, claimed)) {
    if (params) *params = claimed;
    return;
  }
  // With neither a claim nor a forward target, params is left as the caller set it.
  CGlEntryTable* fw = r.forwardTable();
  if (fw && fw->glGetIntegerv) fw->glGetIntegerv(pname, params);
}

void QX_GLAPI recGenTextures(GLsizei n, GLuint* textures) {
  CGlRecorder& r = *CGlRecorder::active();
  r.begin("glGenTextures", printArgs(r, "-ip", std::make_tuple(n, textures)));
  // A real context must hand out its own names, since later forwarded calls use them there. The
  // recorder's counter serves only without one: requests for 2 and then 1 textures give 1, 2 and
  // then 3.
  CGlEntryTable* fw = r.forwardTable();
  if (fw && fw->glGenTextures) {
    fw->glGenTextures(n, textures);
    return;
  }
  for (GLsizei i = 0; i < n && textures; ++i) textures[i] = r.nextTextureName();
}

const char* QX_GLAPI recGetExtensionsString(TGlHandle dc) {
  CGlRecorder& r = *CGlRecorder::active();
  size_t line = r.begin("wglGetExtensionsStringARB", printArgs(r, "ph", std::make_tuple(dc)));
  return run<const char*>(r, line, "ph", [&]() -> const char* {
    uintptr_t word = 0;
    if (r.overridden("wglGetExtensionsStringARB", word)) return reinterpret_cast<const char*>(word);
    if (r.wglClaimed()) return r.wglExtensions();
    CGlEntryTable* fw = r.forwardTable();
    return fw && fw->wglGetExtensionsStringARB ? fw->wglGetExtensionsStringARB(dc) : nullptr;
  });
}

// Declared ahead because recGetProcAddress looks names up in the table that also holds its own
// address.
CGlEntryTable& stubTable();

void* QX_GLAPI recGetProcAddress(const char* name) {
  CGlRecorder& r = *CGlRecorder::active();
  size_t line = r.begin("wglGetProcAddress", printArgs(r, "ps", std::make_tuple(name)));
  return run<void*>(r, line, "ps", [&]() -> void* {
    uintptr_t word = 0;
    if (r.overridden("wglGetProcAddress", word) || r.hidden(name)) return nullptr;
    void** stub = stubTable().slot(name);
    if (!stub) return nullptr;
    // Let forwarded calls reach the real function, when the real context has one.
    CGlEntryTable* fw = r.forwardTable();
    // The caller receives the stub, not the real address, so extension calls are recorded too. The
    // real address goes into the forward table's slot, where the generated stub looks on each
    // call; a null answer is stored as well.
    if (fw && fw->wglGetProcAddress) {
      void** target = fw->slot(name);
      if (target) *target = fw->wglGetProcAddress(name);
    }
    return *stub;
  });
}

CGlEntryTable& stubTable() {
  static CGlEntryTable table;
  static bool built = false;
  if (!built) {
    built = true;
// The generated stubs fill every member first and the hand-written ones then replace five of them.
// In the opposite order the generated stubs would overwrite those five.
#define QX_REC_FILL(ret, name, params, args, sig) table.name = &rec_##name;
    QX_GL_ALL_ENTRIES(QX_REC_FILL)
#undef QX_REC_FILL
    table.glGetString = &recGetString;
    table.glGetIntegerv = &recGetIntegerv;
    table.glGenTextures = &recGenTextures;
    table.wglGetExtensionsStringARB = &recGetExtensionsString;
    table.wglGetProcAddress = &recGetProcAddress;
  }
  return table;
}

}  // namespace

CGlRecorder::CGlRecorder()
    : _Table(stubTable()), _Forward(nullptr), _Previous(nullptr), _Installed(false), _WglClaimed(false),
      _LastTextureName(0) {}

CGlRecorder::~CGlRecorder() {
  // Must come first: _Table dies with this object, and gl() would otherwise go on answering it.
  uninstall();
  freeVertexMemory();
}

void CGlRecorder::install() {
  // A second install() would save this recorder's own table as _Previous, and uninstall() could
  // then no longer bring back the earlier one.
  if (_Installed) return;
  _Previous = installGlTable(&_Table);
  Active = this;
  _Installed = true;
}

void CGlRecorder::uninstall() {
  if (!_Installed) return;
  // Puts _Previous back whatever table is installed by now, so nested installations have to be
  // undone in reverse order.
  installGlTable(_Previous);
  if (Active == this) Active = nullptr;
  _Installed = false;
}

size_t CGlRecorder::begin(const char* name, const std::string& args) {
  // Counted before overridden() looks, so the first call is occurrence 1. The returned index stays
  // valid until clear().
  ++_CallCounts[name];
  _Calls.push_back(std::string(name) + "(" + args + ")");
  return _Calls.size() - 1;
}

bool CGlRecorder::overridden(const char* name, uintptr_t& word) {
  auto f = _Failures.find(name);
  // Failures are looked up before fixed answers, so both can be set for one entry. With
  // answer("SwapBuffers", 1) and failCall("SwapBuffers", 2), three calls give 1, 0, 1.
  if (f != _Failures.end() && (f->second.count(0) || f->second.count(_CallCounts[name]))) {
    word = 0;
    return true;
  }
  auto a = _Answers.find(name);
  if (a != _Answers.end()) {
    word = a->second;
    return true;
  }
  return false;
}

std::string CGlRecorder::handleName(const void* handle) {
  if (!handle) return "null";
  auto it = _Handles.find(handle);
  // C++17 evaluates the right side of an assignment first, so size() is read before the new handle
  // is inserted: the first gets 0 + 1, printed as h1. A value seen before keeps its number.
  int id = it != _Handles.end() ? it->second : (_Handles[handle] = static_cast<int>(_Handles.size()) + 1);
  return "h" + std::to_string(id);
}

bool CGlRecorder::claimedString(GLenum name, const char*& value) const {
  auto it = _Strings.find(name);
  if (it == _Strings.end()) return false;
  // Points into the map's own string, so it holds until that name is claimed again or the recorder
  // is destroyed.
  value = it->second.c_str();
  return true;
}

bool CGlRecorder::claimedInteger(GLenum pname, GLint& value) const {
  auto it = _Integers.find(pname);
  if (it == _Integers.end()) return false;
  value = it->second;
  return true;
}

std::vector<std::string> CGlRecorder::callsNamed(const std::string& name) const {
  // The opening bracket is part of the comparison, so "glEnable" does not also match lines of
  // glEnableClientState.
  std::vector<std::string> out;
  for (const std::string& c : _Calls)
    if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
  return out;
}

std::vector<std::string> CGlRecorder::callsAmong(const std::set<std::string>& names) const {
  std::vector<std::string> out;
  for (const std::string& c : _Calls)
    if (names.count(c.substr(0, c.find('(')))) out.push_back(c);
  return out;
}

int CGlRecorder::indexOf(const std::string& line, int from) const {
  // Compares whole lines, including any " -> result" part. To find the next match, pass the last
  // index plus one; a negative start counts as 0.
  for (size_t i = from < 0 ? 0 : static_cast<size_t>(from); i < _Calls.size(); ++i)
    if (_Calls[i] == line) return static_cast<int>(i);
  return -1;
}

std::string CGlRecorder::text() const {
  std::string out;
  for (const std::string& c : _Calls) out += c + "\n";
  return out;
}

void CGlRecorder::clear() {
  _Calls.clear();
  // Occurrences for failCall() count from 1 again after this. Handle numbers, texture names,
  // claims and failures are kept, so h1 still means the same handle in later lines.
  _CallCounts.clear();
}

}  // namespace QX3D
