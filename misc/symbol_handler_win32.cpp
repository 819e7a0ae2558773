// The image-help symbol handler shared by every report of the process.
//
// The handler is initialised once for the whole process, by whichever library
// carrying this code reports first, and never cleaned up: another library
// may still need it.
#include "misc/symbol_handler_win32.h"

#include <imagehlp.h>

#include <cstdio>
#include <mutex>

#include "misc/common.h"
#include "misc/debug.h"
#include "misc/log.h"
#include "misc/platform.h"
#include "misc/report_text.h"

namespace QXMISC {

namespace {

// The image-help calls and records of this architecture.
#ifdef _WIN64
typedef DWORD64 TSymAddress;
typedef STACKFRAME64 TStackFrame;
typedef IMAGEHLP_MODULE64 TModuleInfo;
typedef IMAGEHLP_LINE64 TLineInfo;
typedef IMAGEHLP_SYMBOL64 TSymbolInfo;
const DWORD WalkMachine = IMAGE_FILE_MACHINE_AMD64;
#define QX_SYM(name) name##64
#define QX_SYM_WALK StackWalk64
DWORD64 programCounter(const CONTEXT& c) { return c.Rip; }
DWORD64 stackPointer(const CONTEXT& c) { return c.Rsp; }
DWORD64 framePointer(const CONTEXT& c) { return c.Rbp; }
#else
typedef DWORD TSymAddress;
typedef STACKFRAME TStackFrame;
typedef IMAGEHLP_MODULE TModuleInfo;
typedef IMAGEHLP_LINE TLineInfo;
typedef IMAGEHLP_SYMBOL TSymbolInfo;
const DWORD WalkMachine = IMAGE_FILE_MACHINE_I386;
#define QX_SYM(name) name
#define QX_SYM_WALK StackWalk
DWORD programCounter(const CONTEXT& c) { return c.Eip; }
DWORD stackPointer(const CONTEXT& c) { return c.Esp; }
DWORD framePointer(const CONTEXT& c) { return c.Ebp; }
#endif

// Whether every byte of the range lies in committed memory that may be read.
// (ReadProcessMemory alone is not enough: Wine reads this process's
// no-access pages without complaint.)
bool readableRange(uint64_t address, size_t size) {
  uint64_t end = static_cast<uint64_t>(address) + size;
  if (end < address) return false;  // past the top of the address space
  uint64_t at = address;
  while (at < end) {
    MEMORY_BASIC_INFORMATION region;
    if (!VirtualQuery(reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(at)), &region, sizeof(region))) return false;
    if (region.State != MEM_COMMIT || (region.Protect & (PAGE_NOACCESS | PAGE_GUARD)) || region.Protect == 0)
      return false;
    uint64_t regionEnd = reinterpret_cast<uintptr_t>(region.BaseAddress) + static_cast<uint64_t>(region.RegionSize);
    if (regionEnd <= at) return false;
    at = regionEnd;
  }
  return true;
}

}  // namespace

bool CProcessMemoryReader::read(uint64_t address, void* out, size_t size) {
  if (address > UINTPTR_MAX) return false;
  if (address == 0 || !readableRange(address, size)) return false;
  SIZE_T got = 0;
  return ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(address)), out,
                           size, &got) &&
         got == size;
}

namespace {

// Every library of the process that carries this code shares one image-help
// library: the lock is a named mutex of this process, the same object for all
// of them (and, like a critical section, re-entrant per thread).
HANDLE symbolLock() {
  static HANDLE mutex = [] {
    char name[64];
    std::snprintf(name, sizeof(name), "QXSymbolHandler.%lu", static_cast<unsigned long>(GetCurrentProcessId()));
    return CreateMutexA(nullptr, FALSE, name);
  }();
  return mutex;
}

enum TInitState { NotTried, Ready, Failed };
TInitState InitState = NotTried;

TSymAddress CALLBACK moduleBaseCallback(HANDLE, TSymAddress address) {
  return static_cast<TSymAddress>(CSymbolHandler::moduleBase(address));
}

PVOID CALLBACK functionTableCallback(HANDLE process, TSymAddress address) {
  CSymbolHandler::moduleBase(address);
  return QX_SYM(SymFunctionTableAccess)(process, address);
}

}  // namespace

CSymbolHandler::CLock::CLock() {
  if (symbolLock()) WaitForSingleObject(symbolLock(), INFINITE);
}
CSymbolHandler::CLock::~CLock() {
  if (symbolLock()) ReleaseMutex(symbolLock());
}

HANDLE CSymbolHandler::processHandle() {
  // The high bit of the version is set on the Windows 9x family.
  if (GetVersion() < 0x80000000u) return GetCurrentProcess();
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetCurrentProcessId()));
}

std::string symbolSearchPath() {
  static std::string path;
  static std::once_flag once;
  std::call_once(once, [] {
    path = ".";
    std::string value;
    if (getEnvironment("_NT_SYMBOL_PATH", &value)) path += ";" + value;
    if (getEnvironment("_NT_ALTERNATE_SYMBOL_PATH", &value)) path += ";" + value;
    if (getEnvironment("SYSTEMROOT", &value)) path += ";" + value + ";" + value + "\\system32";
  });
  return path;
}

bool CSymbolHandler::ready() {
  bool failedNow = false;
  {
    CLock lock;
    if (InitState == NotTried) {
      SymSetOptions((SymGetOptions() & ~SYMOPT_UNDNAME) | SYMOPT_LOAD_LINES);
      std::string path = symbolSearchPath();
      char known[4];
      // Another library of the process may have initialised it already.
      if (SymGetSearchPath(processHandle(), known, sizeof(known)) ||
          SymInitialize(processHandle(), const_cast<char*>(path.c_str()), FALSE)) {
        InitState = Ready;
      } else {
        InitState = Failed;
        failedNow = true;
      }
    }
  }
  if (failedNow) {
    // Reported once, outside the lock: the report itself captures a call
    // stack, which then finds the handler failed and goes without frames.
    qxWarning("SymInitialize(%p, '%s') failed", processHandle(), symbolSearchPath().c_str());
    static bool ignoreNextTime = false;
    debugAssert(ignoreNextTime, false, "SymInitialize(getProcessHandle(), NULL, FALSE) == TRUE", __LINE__,
                __FILE__);
  }
  return InitState == Ready;
}

TAddress CSymbolHandler::moduleBase(TAddress address) {
  CLock lock;
  HANDLE process = processHandle();
  TModuleInfo module;
  ZeroMemory(&module, sizeof(module));
  module.SizeOfStruct = sizeof(module);
  if (QX_SYM(SymGetModuleInfo)(process, static_cast<TSymAddress>(address), &module)) return module.BaseOfImage;
  MEMORY_BASIC_INFORMATION region;
  if (!VirtualQueryEx(GetCurrentProcess(), reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(address)), &region,
                      sizeof(region)))
    return 0;
  TSymAddress base = static_cast<TSymAddress>(reinterpret_cast<uintptr_t>(region.AllocationBase));
  char file[MAX_PATH + 1] = {0};
  DWORD n = GetModuleFileNameA(static_cast<HMODULE>(region.AllocationBase), file, MAX_PATH);
  QX_SYM(SymLoadModule)(process, nullptr, n ? file : nullptr, nullptr, base, 0);
  return base;
}

void CSymbolHandler::walk(const CONTEXT& context, int skip, bool ownTableAccess,
                          const std::function<void(const TFrame&)>& visit) {
  CLock lock;
  CONTEXT ctx = context;
  TStackFrame frame;
  ZeroMemory(&frame, sizeof(frame));
  frame.AddrPC.Offset = programCounter(ctx);
  frame.AddrPC.Mode = AddrModeFlat;
  frame.AddrStack.Offset = stackPointer(ctx);
  frame.AddrStack.Mode = AddrModeFlat;
  frame.AddrFrame.Offset = framePointer(ctx);
  frame.AddrFrame.Mode = AddrModeFlat;
  HANDLE process = processHandle();
  for (int index = 0;; ++index) {
    if (!QX_SYM_WALK(WalkMachine, process, GetCurrentThread(), &frame, &ctx, nullptr,
                     ownTableAccess ? functionTableCallback : QX_SYM(SymFunctionTableAccess), moduleBaseCallback,
                     nullptr))
      break;
    if (frame.AddrFrame.Offset == 0) break;
    if (index < skip) continue;
    TFrame f = {frame.AddrPC.Offset, frame.AddrFrame.Offset};
    visit(f);
  }
}

std::string CSymbolHandler::location(TAddress address, bool searchBack) {
  HANDLE process = processHandle();
  moduleBase(address);
  int span = searchBack ? 100 : 1;
  for (int back = 0; back < span && static_cast<TAddress>(back) <= address; ++back) {
    TLineInfo line;
    ZeroMemory(&line, sizeof(line));
    line.SizeOfStruct = sizeof(line);
    DWORD displacement = 0;
    if (QX_SYM(SymGetLineFromAddr)(process, static_cast<TSymAddress>(address - back), &displacement, &line) &&
        line.FileName)
      return std::string(line.FileName) + "(" + std::to_string(line.LineNumber) + ")";
  }
  TModuleInfo module;
  ZeroMemory(&module, sizeof(module));
  module.SizeOfStruct = sizeof(module);
  std::string name =
      QX_SYM(SymGetModuleInfo)(process, static_cast<TSymAddress>(address), &module) ? module.ModuleName : "<NoModule>";
  return name + "!" + addressText(address);
}

bool CSymbolHandler::symbol(TAddress address, std::string& name, DWORD& displacement) {
  HANDLE process = processHandle();
  moduleBase(address);
  const DWORD MaxName = 1024;
  union {
    TSymbolInfo Symbol;
    char Bytes[sizeof(TSymbolInfo) + MaxName];
  } buffer;
  ZeroMemory(&buffer, sizeof(buffer));
  buffer.Symbol.SizeOfStruct = sizeof(TSymbolInfo);
  buffer.Symbol.MaxNameLength = MaxName;
  displacement = 0;
  TSymAddress offset = 0;
  if (!QX_SYM(SymGetSymFromAddr)(process, static_cast<TSymAddress>(address), &offset, &buffer.Symbol)) return false;
  displacement = static_cast<DWORD>(offset);
  char undecorated[MaxName + 1] = {0};
  if (UnDecorateSymbolName(buffer.Symbol.Name, undecorated, MaxName, 0x42E2) && undecorated[0])
    name = undecorated;
  else if (QX_SYM(SymUnDName)(&buffer.Symbol, undecorated, MaxName) && undecorated[0])
    name = undecorated;
  else
    name = buffer.Symbol.Name;
  return true;
}

}  // namespace QXMISC
