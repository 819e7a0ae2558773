// The process's image-help symbol handler: one lock and one initialisation
// for the whole process (the library is single-threaded), the two stack-walk
// call-backs that load a module's symbols the first time one of its addresses
// is seen (a module loaded after initialisation stays unknown otherwise), the
// location and symbol look-ups, and reading of this process's memory that
// never faults.
//
// One code for both architectures: on i686 the 32-bit image-help calls
// (StackWalk with the i386 machine type, EIP/ESP/EBP), on x86_64 their 64-bit
// forms (StackWalk64 with the AMD64 machine type, which unwinds through the
// modules' unwind tables, RIP/RSP/RBP).  Addresses are TAddress, wide enough
// for either.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "misc/frame_symbol.h"

namespace QXMISC {

// Reads this process's memory through ReadProcessMemory: unreadable memory
// answers false instead of faulting.
class CProcessMemoryReader : public IMemoryReader {
 public:
  bool read(uint64_t address, void* out, size_t size) override;
};

typedef uint64_t TAddress;

class CSymbolHandler {
 public:
  // Holds the process-wide lock of the symbol handler while alive.
  class CLock {
   public:
    CLock();
    ~CLock();
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;
  };

  // The current process pseudo-handle on NT systems, the process identifier otherwise.
  static HANDLE processHandle();
  // Initialises the handler on the first call, with the search path of
  // `searchPathText` (see call_stack_win32.cpp); later calls answer the first
  // outcome.  Call it without holding the lock: a failure is an assertion.
  static bool ready();

  struct TFrame {
    TAddress ProgramCounter;
    TAddress FramePointer;
  };
  // Walks from `context` (copied); `visit` sees every frame after the first
  // `skip`.  With ownTableAccess the function-table call-back loads modules
  // first; otherwise the library's own call-back is used.  Holds the lock.
  static void walk(const CONTEXT& context, int skip, bool ownTableAccess,
                   const std::function<void(const TFrame&)>& visit);

  // "<file>(<line>)", searching up to 99 bytes back when `searchBack`; else
  // "<module>!0x<address>" or "<NoModule>!0x<address>".  Lock held by the caller.
  static std::string location(TAddress address, bool searchBack);
  // The undecorated name of the symbol at `address` and the displacement into
  // it; false when the address has no symbol.  Lock held by the caller.
  static bool symbol(TAddress address, std::string& name, DWORD& displacement);
  // Loads the symbols of the module holding `address`; answers its base or 0.
  static TAddress moduleBase(TAddress address);
};

// "." then _NT_SYMBOL_PATH, _NT_ALTERNATE_SYMBOL_PATH and SYSTEMROOT (with its
// system32), each after a ";", when set.
std::string symbolSearchPath();

}  // namespace QXMISC
