// Report body, subject and title of a log line, and the table of structured
// exceptions with the headline of their reports.
#include "misc/report_text.h"

#include <ctime>

#include "misc/common.h"
#include "misc/debug.h"

namespace QXMISC {

// Kinds other than error and assert get no headline, so their body starts with an empty line. No
// newline is put between the text and StackAndLog: the text has to end with its own.
std::string reportBody(const TLogLineInfo& info, const std::string& text) {
  std::string body;
  if (info.Kind == LogError)
    body = "A fatal error occurs. The program must quit";
  else if (info.Kind == LogAssert)
    body = "A failed assertion occurs";
  body += "\n";
  body += "Date: " + dateString(static_cast<time_t>(info.Time)) + "\n";
  if (info.SourceFile)
    body += "File: " + std::string(info.SourceFile) + "\n";
  else
    body += "File: <?}\n";
  body += "Line: " + std::to_string(info.SourceLine) + "\n";
  body += "Reason: " + text;
  body += info.StackAndLog;
  return body;
}

// A null source file becomes an empty string with both separators kept, so a line number 7 then
// follows two spaces.
std::string reportSubject(const TLogLineInfo& info) {
  return info.Process + " Qelt " + logKindShortName(info.Kind) + " " + (info.SourceFile ? info.SourceFile : "") +
         " " + std::to_string(info.SourceLine);
}

std::string reportTitle(const TLogLineInfo& info) {
  return info.Process + " Qelt " + logKindLongName(info.Kind);
}

// Turns bare line feeds into CR LF pairs and leaves existing pairs alone, since the check looks at
// the preceding input character: "a\nb\r\nc" becomes "a\r\nb\r\nc".
std::string addCarriageReturns(const std::string& text) {
  std::string out;
  // Leaves room for one added character per 16 of input; text with shorter lines still works, at
  // the price of a reallocation.
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && i > 0 && text[i - 1] != '\r') out += '\r';
    out += text[i];
  }
  return out;
}

namespace {

// Both strings are literals, so a pointer to an entry stays usable for the whole run. An empty
// Description means that the report has no description line, while the name is still printed.
struct TExceptionEntry {
  uint32_t Code;
  const char* Name;
  const char* Description;
};

// Searched from the top by exact code, so the order is free, but of two entries with the same code
// only the first would be found.
const TExceptionEntry ExceptionTable[] = {
    {0x0, "Wait 0", ""},
    {0x80, "Abandoned Wait 0", ""},
    {0xC0, "User APC", "A user-mode asynchronous procedure call was delivered to the thread"},
    {0x102, "Timeout", ""},
    {0x103, "Pending", ""},
    {0x40000005, "Segment Notification", ""},
    {0x80000001, "Guard Page", "The thread accessed memory allocated with the guard page attribute"},
    {0x80000002, "Datatype Misalignment",
     "The thread attempted to read or write misaligned data on hardware that does not provide alignment"},
    {0x80000003, "Breakpoint", "A breakpoint was encountered"},
    {0x80000004, "Single Step", "A trace trap or other single-instruction mechanism signaled that one instruction "
                                "has been executed"},
    {0xC0000005, "Access Violation",
     "The thread attempted to read from or write to a virtual address for which it does not have the appropriate "
     "access"},
    {0xC0000006, "In Page Error",
     "The thread attempted to access a page that was not present, and the system was unable to load the page"},
    {0xC0000008, "Invalid Handle", ""},
    {0xC0000017, "No Memory", "Not enough virtual memory or paging file quota is available to complete the operation"},
    {0xC000001D, "Illegal Instruction", "The thread attempted to execute an invalid instruction"},
    {0xC0000025, "Noncontinuable Exception",
     "The thread attempted to continue execution after a noncontinuable exception occurred"},
    {0xC0000026, "Invalid Disposition", "An exception handler returned an invalid disposition to the exception "
                                        "dispatcher"},
    {0xC000008C, "Array Bounds Exceeded",
     "The thread attempted to access an array element that is out of bounds, and the hardware supports bounds "
     "checking"},
    {0xC000008D, "Float Denormal Operand",
     "One of the operands in a floating-point operation is denormal, too small to represent as a standard value"},
    {0xC000008E, "Float Divide By Zero", "The thread attempted to divide a floating-point value by a floating-point "
                                         "divisor of zero"},
    {0xC000008F, "Float Inexact Result",
     "The result of a floating-point operation cannot be represented exactly as a decimal fraction"},
    {0xC0000090, "Float Invalid Operation", "An invalid floating-point operation was attempted"},
    {0xC0000091, "Float Overflow",
     "The exponent of a floating-point operation is greater than the magnitude allowed by the corresponding type"},
    {0xC0000092, "Float Stack Check", "The stack overflowed or underflowed as the result of a floating-point "
                                      "operation"},
    {0xC0000093, "Float Underflow",
     "The exponent of a floating-point operation is less than the magnitude allowed by the corresponding type"},
    {0xC0000094, "Integer Divide By Zero",
     "The thread attempted to divide an integer value by an integer divisor of zero"},
    {0xC0000095, "Integer Overflow",
     "The result of an integer operation caused a carry out of the most significant bit of the result"},
    {0xC0000096, "Privileged Instruction",
     "The thread attempted to execute an instruction whose operation is not allowed in the current machine mode"},
    {0xC00000FD, "Stack Overflow", "The thread used up its stack"},
    {0xC000013A, "Control-C", "The application was interrupted by Control-C"},
    {0xC00002B4, "Float Multiple Faults", ""},
    {0xC00002B5, "Float Multiple Traps", ""},
    {0xE06D7363, "Microsoft C++ Exception", "Microsoft C++ Exception"},
};

// Null means that the code is not in the table; the callers supply the fallback text.
const TExceptionEntry* findException(uint32_t code) {
  for (const TExceptionEntry& e : ExceptionTable)
    if (e.Code == code) return &e;
  return nullptr;
}

}  // namespace

// The capture code marks a report without a real exception. Its empty name makes
// TExceptionHeadline::text() leave out the "exception generated" line.
std::string exceptionName(uint32_t code) {
  if (code == CaptureExceptionCode) return "";
  const TExceptionEntry* e = findException(code);
  return e ? e->Name : "Unknown Exception";
}

// The fallback is for codes missing from the table: 0x1234 gives "Unknown Exception 0x1234". A
// listed code with an empty description, such as 0x102, stays empty.
std::string exceptionDescription(uint32_t code) {
  if (code == CaptureExceptionCode) return "";
  const TExceptionEntry* e = findException(code);
  return e ? e->Description : formatBounded(64, "Unknown Exception 0x%X", code);
}

// The digits argument is a minimum width padded with zeros: 0x1F with 8 digits gives "0x0000001F",
// and a longer address is not cut.
std::string addressText(uint64_t address, int digits) {
  return formatBounded(32, "0x%0*llX", digits, static_cast<unsigned long long>(address));
}

// Collects the parts that text() joins later. The parameters are read only after their count and
// pointer are checked, so an exception with too few of them just has no Detail. For example, code
// 0xC0000005 at 0x401000 with parameters {1, 0} and 8 digits gives Where " at 0x00401000" and
// Detail ", thread attempts to write at <NULL>".
TExceptionHeadline exceptionHeadline(uint32_t code, uint64_t address, uint32_t parameterCount,
                                     const uint64_t* parameters, int addressDigits) {
  TExceptionHeadline h;
  h.Name = exceptionName(code);
  h.Description = exceptionDescription(code);
  if (code == CaptureExceptionCode) {
    // For a capture the single parameter is a count carried in Skip, not a detail of a fault; with
    // any other parameter count Skip keeps its initial value.
    if (parameterCount == 1 && parameters) h.Skip = static_cast<int>(parameters[0]);
  } else if (code == 0xC0000005 && parameterCount >= 2 && parameters) {
    // The first parameter tells the kind of access, the second the address that was accessed,
    // which differs from the address of the instruction reported in Where.
    h.Detail = std::string(", thread attempts to ") + (parameters[0] ? "write" : "read");
    h.Detail += parameters[1] ? " at " + addressText(parameters[1], addressDigits) : std::string(" at <NULL>");
  } else if (code == 0xC0000017 && parameterCount >= 1 && parameters) {
    // A 32-bit size as the signed "%d" of its word; a 64-bit one in full.
    h.Detail = addressDigits == AddressDigitsX64
                   ? formatBounded(64, ", unable to allocate %llu bytes", static_cast<unsigned long long>(parameters[0]))
                   : formatBounded(64, ", unable to allocate %d bytes", static_cast<int>(parameters[0]));
  }
  // Set for every code, captures included, but text() prints it only together with a name.
  h.Where = address ? " at " + addressText(address, addressDigits) : std::string(" at <NULL>");
  return h;
}

// Name and description are tested separately. A capture has neither and yields an empty string,
// while 0x102 yields only its "Timeout exception generated" line. Where and Detail bring their own
// leading space or comma, so they are joined without separators.
std::string TExceptionHeadline::text() const {
  std::string out;
  if (!Name.empty()) out += Name + " exception generated" + Where + Detail + ".\n";
  if (!Description.empty()) out += Description + ".\n";
  return out;
}

}  // namespace QXMISC
