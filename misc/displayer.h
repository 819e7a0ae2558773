// Displayers: where log lines go.
//
//   CStdDisplayer     standard output, and the debugger's output window when
//                     one is attached.
//   CFileDisplayer    appends to a file, opened and closed for every line; moves
//                     the file aside (log.log -> log000.log) past 5,000,000 bytes.
//                     Each entry is one write under a lock named after the file
//                     (misc/log_file.h), so drivers of one process and other
//                     processes sharing the file keep every line whole.
//   CMsgBoxDisplayer  copies error and assertion lines to the clipboard and
//                     raises the report window.
//
// Each displayer serialises its own output; one that throws an Exception loses
// only that line.
#pragma once
#include <string>

#include "misc/log.h"
#include "misc/mutex.h"

namespace QXMISC {

class IDisplayer {
 public:
  explicit IDisplayer(const std::string& name = "");
  virtual ~IDisplayer();
  // Serialised by the displayer's own lock; an Exception thrown below is swallowed.
  void output(const TLogLineInfo& info, const std::string& text);
  const std::string& getName() const { return _Name; }

 protected:
  virtual void outputLine(const TLogLineInfo& info, const std::string& text) = 0;

  std::string _Name;
  CNamedCriticalSection* _Mutex;
};

class CStdDisplayer : virtual public IDisplayer {
 public:
  explicit CStdDisplayer(const std::string& name = "") : IDisplayer(name) {}
  ~CStdDisplayer() override {}
  // The standard-output form of a line (without its StackAndLog).
  static std::string formatLine(const TLogLineInfo& info, const std::string& text);

 protected:
  void outputLine(const TLogLineInfo& info, const std::string& text) override;
};

class CFileDisplayer : virtual public IDisplayer {
 public:
  static const long RotationSize = 5000000;

  CFileDisplayer(const std::string& fileName, bool eraseLastLog = false,
                 const std::string& name = "");
  ~CFileDisplayer() override {}
  void setParam(const std::string& fileName, bool eraseLastLog = false);
  const std::string& getFileName() const { return _FileName; }
  // The file and memory form of a line.
  static std::string formatLine(const TLogLineInfo& info, const std::string& text);

 protected:
  void outputLine(const TLogLineInfo& info, const std::string& text) override;

 private:
  std::string _FileName;
  bool _NeedHeader;
};

class CMsgBoxDisplayer : virtual public IDisplayer {
 public:
  bool IgnoreNextTime;

  explicit CMsgBoxDisplayer(const std::string& name = "") : IDisplayer(name), IgnoreNextTime(false) {}
  ~CMsgBoxDisplayer() override {}
  // The one-line form put on the clipboard.
  static std::string formatLine(const TLogLineInfo& info, const std::string& text);

 protected:
  void outputLine(const TLogLineInfo& info, const std::string& text) override;
};

// "\nLog Starting [<date>]\n"
std::string logStartHeader();

}  // namespace QXMISC
