// The five process-wide loggers and their setup.
//
// A logger formats a message, attaches the source position, process name,
// thread and time, filters it by substrings and hands it to its displayers:
// `_BypassDisplayers` receive every line, `_Displayers` only lines that pass the
// filters.  Lines are cut at 255 characters.  Text without a line end stays
// pending and is completed by the next text of the same thread, on any logger.
//
// Each library holds its own loggers; they are built by the first message
// (setupDebug) and live until the process ends.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <list>
#include <string>

#include "misc/mutex.h"

namespace QXMISC {

class IDisplayer;
class CStdDisplayer;
class CMsgBoxDisplayer;
class CFileDisplayer;
class CMemDisplayer;

enum TLogKind {
  LogNone = 0,
  LogError = 1,
  LogWarning = 2,
  LogInformation = 3,
  LogDebug = 4,
  LogStatistic = 5,
  LogAssert = 6,
  LogUnknown = 7
};

// "ERR", "WRN", ...; "" for none; "<NotDefined>" outside 0..7.
const char* logKindShortName(int kind);
// "Error", "Warning", ...
const char* logKindLongName(int kind);

struct TLogLineInfo {
  uint32_t Time = 0;
  int32_t Kind = LogNone;
  std::string Process;
  uint32_t Thread = 0;
  const char* SourceFile = nullptr;
  int32_t SourceLine = -1;
  std::string StackAndLog;
};

class CLogger {
 public:
  explicit CLogger(TLogKind kind);

  // Holds the logger's lock until the end of the next complete line.
  void setPosition(int line, const char* file);
  void unsetPosition();

  void printLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // To `_Displayers` only, with an empty line info; no filter, no position.
  void printRaw(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // As printRaw, of a text passed whole: no format, no 255-character cut.
  void printRawText(const std::string& text);
  void vprintLine(const char* format, va_list args);

  void attachDisplayer(IDisplayer* displayer, bool bypassFilter = false);
  void detachDisplayer(IDisplayer* displayer);
  bool attached(const IDisplayer* displayer) const;
  bool noDisplayer() const { return _Displayers.empty() && _BypassDisplayers.empty(); }

  void addPositiveFilter(const std::string& filter);
  void addNegativeFilter(const std::string& filter);
  void removeFilter(const char* filter = nullptr);
  void displayFilter(CLogger& target);
  void resetFilters();
  bool acceptsText(const std::string& line) const;

  TLogKind getKind() const { return _Kind; }

 private:
  void emitText(const std::string& text);
  bool ownsFreshPosition() const;
  void releaseHeldPosition();

  TLogKind _Kind;
  int32_t _Line;
  const char* _File;
  std::list<IDisplayer*> _Displayers;
  std::list<IDisplayer*> _BypassDisplayers;
  CNamedCriticalSection _Mutex;
  int32_t _PositionDepth;
  std::list<std::string> _NegativeFilters;
  std::list<std::string> _PositiveFilters;
  // Which thread set the current position, and whether a line still has to use it.
  uint32_t _PositionOwner;
  bool _PositionFresh;
};

extern CLogger* ErrorLog;
extern CLogger* WarningLog;
extern CLogger* InfoLog;
extern CLogger* DebugLog;
extern CLogger* AssertLog;

extern CStdDisplayer* DefaultStdDisplayer;      // "DEFAULT_SD"
extern CMsgBoxDisplayer* DefaultMsgBoxDisplayer; // "DEFAULT_MBD", absent under a debugger
extern CFileDisplayer* DefaultFileDisplayer;    // "DEFAULT_FD", on "log.log"
extern CMemDisplayer* DefaultMemDisplayer;      // "DEFAULT_MD"

// Builds the loggers and default displayers once; later calls do nothing.
void setupDebug(const char* logDirectory = nullptr, bool logInFile = true);
// Attaches the default displayers to the loggers.
void initDebug2(bool logInFile);

// An error line on ErrorLog (the text is taken literally), breaking into the
// debugger when no report window is available.
void reportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace QXMISC

#define QX_LOG_AT(logger, ...)                           \
  do {                                                   \
    ::QXMISC::setupDebug(nullptr, true);                 \
    ::QXMISC::logger->setPosition(__LINE__, __FILE__);   \
    ::QXMISC::logger->printLine(__VA_ARGS__);            \
  } while (0)

#define qxError(...) QX_LOG_AT(ErrorLog, __VA_ARGS__)
#define qxWarning(...) QX_LOG_AT(WarningLog, __VA_ARGS__)
#define qxInfo(...) QX_LOG_AT(InfoLog, __VA_ARGS__)
#define qxDebug(...) QX_LOG_AT(DebugLog, __VA_ARGS__)
