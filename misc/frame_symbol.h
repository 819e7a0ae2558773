// The symbol text of a call-stack frame: an undecorated function name whose
// parameters are shown with the values found on the frame's stack.
//
// Values are read through IMemoryReader, which must answer false for memory it
// cannot read: the texts are built while the program is in trouble, so every
// pointer found on the stack is suspect.  Where a read fails the raw stack
// word is shown instead ("?" when the stack word itself is unreadable).
//
// Stack words are 4 bytes from the frame pointer + 8 on i686 and 8 bytes from
// the frame pointer + 16 on x86_64 (TStackLayout), where they are the home
// slots of the register arguments.
//
// Lacks: arguments wider than a word (doubles on i686, structures by value)
// are read as one word each, and `this` of member functions (passed in a
// register) is not shown.  On x86_64 the home slots hold the arguments only
// where the callee stored them (unoptimised code).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace QXMISC {

class IMemoryReader {
 public:
  virtual ~IMemoryReader() {}
  // Copies `size` bytes at `address` into `out`; false when any of them cannot be read.
  virtual bool read(uint64_t address, void* out, size_t size) = 0;
};

// Where a frame's arguments lie on its stack.
struct TStackLayout {
  uint32_t WordSize;       // bytes per argument word
  uint32_t FirstArgument;  // offset of the first word above the frame pointer
};
const TStackLayout StackLayoutI386 = {4, 8};
const TStackLayout StackLayoutX64 = {8, 16};
// The layout of the Windows build this code is compiled for.
const TStackLayout TargetStackLayout = sizeof(void*) == 8 ? StackLayoutX64 : StackLayoutI386;

// Report form: each parameter as "<type>=<value>", the value chosen by the
// type (int, char, char*, string, void, anything else as hexadecimal), the
// arguments read upward from the layout's first argument; then " + <n> bytes"
// when the displacement is not 0.
std::string reportSymbolText(const std::string& name, uint32_t displacement, uint64_t framePointer,
                             IMemoryReader& memory, const TStackLayout& layout = TargetStackLayout);

// Short form of the current-thread call stack: "=0x<word>" after each
// parameter, the displacement as above.
std::string stackSymbolText(const std::string& name, uint32_t displacement, uint64_t framePointer,
                            IMemoryReader& memory, const TStackLayout& layout = TargetStackLayout);

// The parameter type text shown: "std::" removed, the full string class names
// written "string".
std::string parameterTypeText(const std::string& type);
// The key that chooses how a value is shown: the type text without "const",
// blanks and "&".
std::string parameterValueKey(const std::string& type);

// "\"<text>\"" of the zero-terminated text at `address`, line feeds, carriage
// returns and tabs escaped, at most 1019 characters between the quotes;
// "<NULL>" for 0; the raw value when the text cannot be read.
std::string quotedText(uint64_t address, IMemoryReader& memory);

}  // namespace QXMISC
