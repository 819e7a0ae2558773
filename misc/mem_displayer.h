// CMemDisplayer keeps the last lines of the log in memory, for crash reports and
// the "displayMemlog" command.
#pragma once
#include <deque>
#include <string>

#include "misc/displayer.h"

namespace QXMISC {

class CMemDisplayer : public IDisplayer {
 public:
  explicit CMemDisplayer(const std::string& name = "");
  ~CMemDisplayer() override {}

  void setMaxLines(uint32_t maxLines) { _MaxLines = maxLines; }
  void setRecording(bool recording) { _Recording = recording; }
  // Appends every stored line to `out`.
  void appendTo(std::string& out);
  // Writes the history and the current call stack on `logger` (InfoLog if null).
  void dumpTo(CLogger* logger = nullptr);
  size_t lineCount();

 protected:
  void outputLine(const TLogLineInfo& info, const std::string& text) override;

 private:
  bool _Recording;
  bool _NeedHeader;
  std::deque<std::string> _Lines;
  uint32_t _MaxLines;
};

}  // namespace QXMISC
