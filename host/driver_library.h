// The engine side of the plug-in binding: loads a driver library by file name,
// reads its interface version and calls its factory.  Used by the demo and by
// every test that crosses a DLL boundary.
#pragma once
#include <cstdint>
#include <string>

namespace QXHOST {

class CDriverLibrary {
 public:
  CDriverLibrary() : _Module(nullptr) {}
  ~CDriverLibrary() { unload(); }
  CDriverLibrary(const CDriverLibrary&) = delete;
  CDriverLibrary& operator=(const CDriverLibrary&) = delete;

  // LoadLibrary by file name (searched beside the executable first).
  bool load(const std::string& fileName);
  void unload();
  bool loaded() const { return _Module != nullptr; }
  // Address of an export, or null.
  void* symbol(const char* name) const;
  // Calls a "uint32 f()" export; 0 when it is missing.
  uint32_t callVersion(const char* name) const;
  // Calls a "T* f()" factory export; null when it is missing.
  template <class T>
  T* create(const char* name) const {
    typedef T* (*TFactory)();
    TFactory f = reinterpret_cast<TFactory>(symbol(name));
    return f ? f() : nullptr;
  }
  const std::string& error() const { return _Error; }

 private:
  void* _Module;
  std::string _Error;
};

// The directory of the running executable, with a trailing separator.
std::string executableDirectory();

}  // namespace QXHOST
