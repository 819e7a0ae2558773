/*
 * Formats each recorded log line and queues it in _Lines, dropping the oldest ones, so that
 * appendTo can copy the recent log out and dumpTo can print it with the current call stack. The
 * three readers hold _Mutex while they touch the deque.
 */
#include "misc/mem_displayer.h"

#include "misc/call_stack.h"

namespace QXMISC {

CMemDisplayer::CMemDisplayer(const std::string& name)
    : IDisplayer(name), _Recording(true), _NeedHeader(true), _MaxLines(50) {}

void CMemDisplayer::outputLine(const TLogLineInfo& info, const std::string& text) {
  if (!_Recording) return;
  std::string line;
  // The header shares one deque entry with the first recorded line, so lineCount() does not count
  // it apart and it is dropped along with that line.
  if (_NeedHeader) {
    line = logStartHeader();
    _NeedHeader = false;
  }
  line += CFileDisplayer::formatLine(info, text);
  while (_Lines.size() > _MaxLines) _Lines.pop_front();
  _Lines.push_back(line);
}

void CMemDisplayer::appendTo(std::string& out) {
  CScopedLock lock(*_Mutex);
  for (const std::string& l : _Lines) out += l;
}

size_t CMemDisplayer::lineCount() {
  CScopedLock lock(*_Mutex);
  return _Lines.size();
}

void CMemDisplayer::dumpTo(CLogger* logger) {
  if (!logger) logger = InfoLog;
  if (!logger) return;
  static const char* const Rule = "------------------------------------------------------------------------------\n";
  logger->printRaw("%s", Rule);
  logger->printRaw("%s", "----------------------------------------- display MemDisplayer history -------\n");
  logger->printRaw("%s", Rule);
  std::deque<std::string> lines;
  {
    // The lock covers the copy alone. Printing then runs without it, and a line that printing adds
    // to _Lines cannot disturb the loop below.
    CScopedLock lock(*_Mutex);
    lines = _Lines;
  }
  // Whole: a stored line is longer than a formatted one may be.
  for (const std::string& l : lines) logger->printRawText(l);
  logger->printRaw("%s", Rule);
  logger->printRaw("%s", "----------------------------------------- display MemDisplayer callstack -----\n");
  logger->printRaw("%s", Rule);
  TCallStack frames;
  getCurrentCallStack(frames);
  for (const auto& f : frames) logger->printLine("   %s : %s", f.first.c_str(), f.second.c_str());
  logger->printRaw("%s", Rule);
  logger->printRaw("%s", "----------------------------------------- end of MemDisplayer display --------\n");
  logger->printRaw("%s", Rule);
}

}  // namespace QXMISC
