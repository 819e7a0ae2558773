// Call stack of the current thread, for the memory displayer's dump: one
// (location, symbol) pair per frame, the symbol with the raw stack words of
// its parameters.
#include <windows.h>

#include "misc/call_stack.h"
#include "misc/log.h"
#include "misc/symbol_handler_win32.h"

namespace QXMISC {

__attribute__((noinline)) void getCurrentCallStack(TCallStack& frames) {
  frames.clear();
  if (!CSymbolHandler::ready()) return;
  // The context of this very function, whose own frame is left out: frames
  // start at the first one above this function's frame pointer.  (The context
  // GetThreadContext gives of the calling thread points into the system call
  // and walks through a frame that belongs to no module.)
  const TAddress ownFrame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  CONTEXT context;
  ZeroMemory(&context, sizeof(context));
  context.ContextFlags = CONTEXT_FULL;
  RtlCaptureContext(&context);
  CProcessMemoryReader memory;
  CSymbolHandler::walk(context, 0, false, [&](const CSymbolHandler::TFrame& f) {
    if (f.FramePointer <= ownFrame) return;
    std::string name;
    DWORD displacement = 0;
    std::string symbol = CSymbolHandler::symbol(f.ProgramCounter, name, displacement)
                             ? stackSymbolText(name, displacement, f.FramePointer, memory)
                             : std::string("NoSymbol");
    frames.push_back(std::make_pair(CSymbolHandler::location(f.ProgramCounter, false), symbol));
  });
}

}  // namespace QXMISC
