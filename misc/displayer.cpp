/*
 * Turns log records into text and delivers them to standard output, an attached debugger or a
 * file. A record enters through output(), which takes the displayer's lock and calls the virtual
 * outputLine(); that builds the line with its class's static formatLine() and writes it. The
 * formatters skip absent fields (kind LogNone, thread 0, null file, line -1, empty process) and
 * differ in field order and separator. The file path adds a second lock, on the file itself, held
 * while an oversized log is moved aside and the entry appended.
 */
#include "misc/displayer.h"

#include <cstdio>
#include <ctime>

#include "misc/common.h"
#include "misc/debug.h"
#include "misc/log_file.h"
#include "misc/platform.h"

namespace QXMISC {

std::string logStartHeader() {
  return "\nLog Starting [" + dateString(std::time(nullptr)) + "]\n";
}

IDisplayer::IDisplayer(const std::string& name)
    : _Name(name), _Mutex(new CNamedCriticalSection("DISP" + name)) {}

IDisplayer::~IDisplayer() { delete _Mutex; }

void IDisplayer::output(const TLogLineInfo& info, const std::string& text) {
  // Taken outside the try, so it is held until outputLine() has returned or thrown. Exceptions of
  // other types pass on to the caller, and the lock is still released.
  CScopedLock lock(*_Mutex);
  try {
    outputLine(info, text);
  } catch (const Exception&) {
    // The line is lost for this displayer only.
  }
}

namespace {

// Appends `part` with a single space before it when something precedes.
void appendPart(std::string& out, const std::string& part) {
  if (part.empty()) return;
  if (!out.empty()) out += ' ';
  out += part;
}

// Pads to five characters: thread 42 becomes three spaces and "42". With short numbers this
// padding is the gap after the kind, so callers may append the field directly.
std::string threadField(uint32_t thread) { return formatBounded(16, "%5u", thread); }

}  // namespace

// ---------------------------------------------------------------------------
// Standard output: "<kind><thread> <file> <line> <process> : <text>"

std::string CStdDisplayer::formatLine(const TLogLineInfo& info, const std::string& text) {
  std::string out;
  if (info.Kind != LogNone) out += logKindShortName(info.Kind);
  if (info.Thread != 0) out += threadField(info.Thread);
  if (info.SourceFile) appendPart(out, fileNameOnly(info.SourceFile));
  if (info.SourceLine != -1) appendPart(out, std::to_string(info.SourceLine));
  // A process name is followed by the separator even when it is the only field. With no fields at
  // all the text stands alone, without a leading " : ".
  if (!info.Process.empty()) {
    appendPart(out, info.Process);
    out += " : ";
  } else if (!out.empty()) {
    out += " : ";
  }
  out += text;
  return out;
}

void CStdDisplayer::outputLine(const TLogLineInfo& info, const std::string& text) {
  std::string line = formatLine(info, text);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fwrite(info.StackAndLog.data(), 1, info.StackAndLog.size(), stdout);
  std::fflush(stdout);

  // The debugger gets its own layout, with the full path as "file(line) : ", a form that
  // development environments can jump to from their output window.
  if (!isDebuggerPresent()) return;
  std::string prefix;
  if (info.SourceFile) prefix += info.SourceFile;
  if (info.SourceLine != -1) prefix += "(" + std::to_string(info.SourceLine) + ") : ";
  if (info.Kind != LogNone) prefix += logKindShortName(info.Kind);
  if (info.Thread != 0) prefix += threadField(info.Thread) + ": ";
  if (prefix.size() + text.size() > 2047) {
    debuggerOutput(prefix.c_str());
    size_t pos = 0;
    // The strict comparison leaves a non-empty rest for non-empty text: 5000 characters go out as
    // 2048, 2048 and a rest of 904, while exactly 2048 skip the loop.
    for (; pos + 2048 < text.size(); pos += 2048) {
      std::string piece = text.substr(pos, 2048) + "\n\t\t\t";
      debuggerOutput(piece.c_str());
    }
    std::string rest = text.substr(pos) + "\n";
    debuggerOutput(rest.c_str());
  } else {
    debuggerOutput((prefix + text).c_str());
  }
  for (size_t pos = 0; pos < info.StackAndLog.size(); pos += 1000)
    debuggerOutput(info.StackAndLog.substr(pos, 1000).c_str());
}

// ---------------------------------------------------------------------------
// File: "<date> <process> <kind><thread> <file> <line> : <text>"

std::string CFileDisplayer::formatLine(const TLogLineInfo& info, const std::string& text) {
  std::string out;
  if (info.Time != 0) appendPart(out, dateString(static_cast<time_t>(info.Time)));
  appendPart(out, info.Process);
  if (info.Kind != LogNone) appendPart(out, logKindShortName(info.Kind));
  if (info.Thread != 0) {
    // After a kind the field's padding separates them; without one, appendPart supplies the space,
    // as between a process name and the thread.
    if (out.empty() || info.Kind == LogNone)
      appendPart(out, threadField(info.Thread));
    else
      out += threadField(info.Thread);
  }
  if (info.SourceFile) appendPart(out, fileNameOnly(info.SourceFile));
  if (info.SourceLine != -1) {
    appendPart(out, std::to_string(info.SourceLine));
    out += " : ";
  } else if (!out.empty()) {
    out += " : ";
  }
  out += text;
  return out;
}

// IDisplayer is a virtual base, so a class derived from this one must pass the name to IDisplayer
// itself; the initialiser here is then ignored.
CFileDisplayer::CFileDisplayer(const std::string& fileName, bool eraseLastLog, const std::string& name)
    : IDisplayer(name), _NeedHeader(true) {
  setParam(fileName, eraseLastLog);
}

void CFileDisplayer::setParam(const std::string& fileName, bool eraseLastLog) {
  _FileName = fileName;
  // An empty name is kept as the off state: outputLine() returns at once for it.
  if (fileName.empty()) {
    qxWarning("CFileDisplayer::setParam(): Can't create file with empty filename, don't log");
    return;
  }
  if (eraseLastLog) {
    FILE* f = std::fopen(fileName.c_str(), "wb");
    if (!f) {
      qxWarning("CFileDisplayer::setParam(): Can't open and clear the log file '%s', don't log",
                fileName.c_str());
      return;
    }
    std::fclose(f);
  }
}

namespace {

// Moves a log past the size limit aside: log.log -> log000.log, log001.log, ...
// Only under the file's lock, so that of several writers one moves it.
void rotateIfLarge(const std::string& name) {
  // Exactly 5,000,000 bytes still stays. The size is checked before the append, so one entry can
  // carry the file past the limit until the next call.
  if (logFileSize(name) <= CFileDisplayer::RotationSize) return;
  size_t slash = name.find_last_of("/\\");
  size_t dot = name.find_last_of('.');
  // A dot in a folder name is no extension: "logs.d/client" becomes "logs.d/client000", not
  // "logs000.d/client".
  if (dot != std::string::npos && slash != std::string::npos && dot < slash) dot = std::string::npos;
  std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  // Takes the first free number from 000 to 998; a negative size marks a name as free. With all of
  // them taken the log stays in place and keeps growing.
  for (int i = 0; i < 999; ++i) {
    std::string candidate = base + formatBounded(8, "%03d", i) + ext;
    if (logFileSize(candidate) < 0) {
      moveLogFile(name, candidate);
      return;
    }
  }
}

}  // namespace

// The whole entry (header, line, stack and memory log) is one append under the
// file's lock: the other libraries of the process and other processes that
// write the same file never split it, and it never lands in a file being moved.
void CFileDisplayer::outputLine(const TLogLineInfo& info, const std::string& text) {
  if (_FileName.empty()) return;
  std::string entry = _NeedHeader ? logStartHeader() : std::string();
  entry += formatLine(info, text);
  entry += info.StackAndLog;
  CLogFileLock lock(_FileName);
  rotateIfLarge(_FileName);
  // The header stays due until an append succeeds, so a failed first write does not lose it.
  if (appendLogFile(_FileName, entry)) _NeedHeader = false;
}

// ---------------------------------------------------------------------------
// Report window and clipboard: "<date> <kind> <process> <file> <line>: <text>"

std::string CMsgBoxDisplayer::formatLine(const TLogLineInfo& info, const std::string& text) {
  std::string out;
  if (info.Time != 0) appendPart(out, dateString(static_cast<time_t>(info.Time)));
  if (info.Kind != LogNone) appendPart(out, logKindShortName(info.Kind));
  appendPart(out, info.Process);
  if (info.SourceFile) appendPart(out, fileNameOnly(info.SourceFile));
  // The colon follows the line number without a space, as in "file.cpp 12: text". The thread is
  // left out of this form.
  if (info.SourceLine != -1) {
    appendPart(out, std::to_string(info.SourceLine));
    out += ": ";
  } else if (!out.empty()) {
    out += ": ";
  }
  out += text;
  return out;
}

}  // namespace QXMISC
