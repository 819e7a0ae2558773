// Texts of the crash report that need no platform: the report body, subject
// and title of an error or assertion line, the carriage returns of the report
// box, and the headline of a structured-exception report with its table of
// exception names and descriptions.
#pragma once
#include <cstdint>
#include <string>

#include "misc/log.h"

namespace QXMISC {

// "A fatal error occurs. ...", date, file, line, reason, then the call stack
// and memory log of the line.
std::string reportBody(const TLogLineInfo& info, const std::string& text);
// "<process> Qelt <kind> <file> <line>"
std::string reportSubject(const TLogLineInfo& info);
// "<process> Qelt <long kind name>"
std::string reportTitle(const TLogLineInfo& info);

// Every line feed not preceded by a carriage return gains one, except a line
// feed at the very start.
std::string addCarriageReturns(const std::string& text);

// Name and description of a structured-exception code; the name is empty for
// the call-stack capture code and "Unknown Exception" for codes outside the
// table, whose description is "Unknown Exception 0x<code>".
std::string exceptionName(uint32_t code);
std::string exceptionDescription(uint32_t code);

// The parts of an exception report that precede its call stack.
struct TExceptionHeadline {
  std::string Name;
  std::string Description;
  // " at 0x<address>" or " at <NULL>"
  std::string Where;
  // What the exception's parameters tell (access violations, memory failures).
  std::string Detail;
  // Frames to leave out of the call stack (the capture's only parameter).
  int Skip = 0;
  // "<name> exception generated<where><detail>.\n<description>.\n"
  std::string text() const;
};

// How many hex digits an address is written with: as many as needed on i686
// ("0x401000"), all 16 on x86_64 ("0x0000000140001000").
const int AddressDigitsI386 = 0;
const int AddressDigitsX64 = 16;
const int TargetAddressDigits = sizeof(void*) == 8 ? AddressDigitsX64 : AddressDigitsI386;
// "0x<address>" with at least `digits` hex digits.
std::string addressText(uint64_t address, int digits = TargetAddressDigits);

// The exception's address and parameters are pointer-sized: 64 bits on x86_64.
TExceptionHeadline exceptionHeadline(uint32_t code, uint64_t address, uint32_t parameterCount,
                                     const uint64_t* parameters, int addressDigits = TargetAddressDigits);

}  // namespace QXMISC
