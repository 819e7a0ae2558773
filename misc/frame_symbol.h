// The symbol text of a call-stack frame: an undecorated function name whose
// parameters are shown with the values found on the frame's stack.
//
// Values are read through IMemoryReader, which must answer false for memory it
// cannot read: the texts are built while the program is in trouble, so every
// pointer found on the stack is suspect.  Where a read fails the raw 32-bit
// value is shown instead ("?" when the stack word itself is unreadable).
//
// Lacks: arguments wider than 32 bits (doubles, structures by value) are read
// as one word each, and `this` of member functions (passed in a register) is
// not shown.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace QXMISC {

class IMemoryReader {
 public:
  virtual ~IMemoryReader() {}
  // Copies `size` bytes at `address` into `out`; false when any of them cannot be read.
  virtual bool read(uint32_t address, void* out, size_t size) = 0;
};

// Report form: each parameter as "<type>=<value>", the value chosen by the
// type (int, char, char*, string, void, anything else as hexadecimal), the
// arguments read upward from framePointer + 8; then " + <n> bytes" when the
// displacement is not 0.
std::string reportSymbolText(const std::string& name, uint32_t displacement, uint32_t framePointer,
                             IMemoryReader& memory);

// Short form of the current-thread call stack: "=0x<word>" after each
// parameter, the displacement as above.
std::string stackSymbolText(const std::string& name, uint32_t displacement, uint32_t framePointer,
                            IMemoryReader& memory);

// The parameter type text shown: "std::" removed, the full string class names
// written "string".
std::string parameterTypeText(const std::string& type);
// The key that chooses how a value is shown: the type text without "const",
// blanks and "&".
std::string parameterValueKey(const std::string& type);

// "\"<text>\"" of the zero-terminated text at `address`, line feeds, carriage
// returns and tabs escaped, at most 1019 characters between the quotes;
// "<NULL>" for 0; the raw value when the text cannot be read.
std::string quotedText(uint32_t address, IMemoryReader& memory);

}  // namespace QXMISC
