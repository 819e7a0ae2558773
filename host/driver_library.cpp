/*
 * Wraps one DLL handle: load fills it, symbol looks exports up in it and callVersion calls what
 * symbol finds, so addresses obtained here are valid only until unload.
 */
#include "host/driver_library.h"

#include <windows.h>

namespace QXHOST {

bool CDriverLibrary::load(const std::string& fileName) {
  // Dropping the earlier module first means a failed load leaves none loaded.
  unload();
  _Module = LoadLibraryA(fileName.c_str());
  if (!_Module) _Error = "LoadLibrary(" + fileName + ") failed, error " + std::to_string(GetLastError());
  return _Module != nullptr;
}

void CDriverLibrary::unload() {
  if (_Module) FreeLibrary(static_cast<HMODULE>(_Module));
  _Module = nullptr;
}

void* CDriverLibrary::symbol(const char* name) const {
  if (!_Module) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(_Module), name));
}

uint32_t CDriverLibrary::callVersion(const char* name) const {
  typedef uint32_t (*TVersion)();
  TVersion f = reinterpret_cast<TVersion>(symbol(name));
  return f ? f() : 0;
}

std::string executableDirectory() {
  char path[MAX_PATH + 1] = {0};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  // Cutting just after the last separator keeps it: C:\bin\demo.exe gives C:\bin\.
  size_t slash = s.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

}  // namespace QXHOST
