/*
 * Turns printf-style calls into finished lines and hands them to the displayers attached to a
 * logger. The print calls format a bounded text and pass it to emitText(), which joins the pieces
 * of one thread's line in the shared logState() and, once a line end arrives, serves the bypass
 * displayers, applies the filters and serves the rest; printRaw() skips that path. A position set
 * by setPosition() keeps its logger's lock until the line using it is complete. The global loggers
 * start as null, so setupDebug() has to run before they are used.
 */
#include "misc/log.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "misc/common.h"
#include "misc/debug.h"
#include "misc/displayer.h"
#include "misc/mem_displayer.h"
#include "misc/platform.h"

namespace QXMISC {

CLogger* ErrorLog = nullptr;
CLogger* WarningLog = nullptr;
CLogger* InfoLog = nullptr;
CLogger* DebugLog = nullptr;
CLogger* AssertLog = nullptr;

CStdDisplayer* DefaultStdDisplayer = nullptr;
CMsgBoxDisplayer* DefaultMsgBoxDisplayer = nullptr;
CFileDisplayer* DefaultFileDisplayer = nullptr;
CMemDisplayer* DefaultMemDisplayer = nullptr;

namespace {

// Indexed by the TLogKind value, so the entries have to stay in the enum's order: LogInformation
// is 3 and gives "INF".
const char* const ShortNames[] = {"", "ERR", "WRN", "INF", "DBG", "STT", "AST", "UKN"};
const char* const LongNames[] = {"", "Error", "Warning", "Information", "Debug", "Statistic", "Assert", "Unknown"};

// Process-wide state of the logging core.  The pending partial line is kept per
// thread: a text without a line end waits for the next text of the same thread,
// so two threads writing partial lines never mix their pieces.
struct TLogState {
  std::mutex Lock;
  bool ProcessKnown = false;
  std::string Process;
  struct TPending {
    std::string Text;
    TLogLineInfo Info;
    // Loggers whose position lock the pending pieces hold, one entry a level.
    std::vector<CLogger*> Held;
  };
  // Keyed by thread id; an entry exists only while that thread has an unfinished line.
  std::map<uint32_t, TPending> Pending;
};

TLogState& logState() {
  static TLogState* state = new TLogState;  // lives until the process ends
  return *state;
}

// Looked up once and cached. The returned reference outlives the lock because the state is not
// freed and Process is not written again.
const std::string& processName() {
  TLogState& s = logState();
  std::lock_guard<std::mutex> g(s.Lock);
  if (!s.ProcessKnown) {
    s.Process = executableName();
    s.ProcessKnown = true;
  }
  return s.Process;
}

// Texts of at most 255 characters, as formatted into 256 bytes.
const size_t LineBuffer = 256;

}  // namespace

const char* logKindShortName(int kind) {
  return kind >= 0 && kind <= 7 ? ShortNames[kind] : "<NotDefined>";
}

const char* logKindLongName(int kind) {
  return kind >= 0 && kind <= 7 ? LongNames[kind] : "<NotDefined>";
}

CLogger::CLogger(TLogKind kind)
    : _Kind(kind), _Line(-1), _File(nullptr), _Mutex("LOG" + std::to_string(static_cast<int>(kind))),
      _PositionDepth(0), _PositionOwner(0), _PositionFresh(false) {}

// Without displayers no lock is taken, since the line that would release it is dropped as well.
// The lock is entered before the fields are written, so a position another thread is still using
// is not overwritten.
void CLogger::setPosition(int line, const char* file) {
  if (noDisplayer()) return;
  _Mutex.enter();
  ++_PositionDepth;
  _Line = line;
  _File = file;
  _PositionOwner = currentThreadId();
  _PositionFresh = true;
}

// Undoes one setPosition(): the fields are reset while the lock is still held, and leave() comes
// last. A depth of 0 means there is no lock to give back.
void CLogger::unsetPosition() {
  qxAssert(!noDisplayer());
  if (_PositionDepth > 0) {
    _File = nullptr;
    _Line = -1;
    _PositionFresh = false;
    --_PositionDepth;
    _Mutex.leave();
  }
}

bool CLogger::ownsFreshPosition() const {
  // Only read by the thread that may hold the lock: another thread's position
  // is never taken for this one's.
  return _PositionFresh && _PositionOwner == currentThreadId() && _PositionDepth > 0;
}

void CLogger::vprintLine(const char* format, va_list args) {
  if (noDisplayer()) return;
  std::string text = vformatBounded(LineBuffer, format, args);
  // A result of 255 characters may have been cut, so its last character gives way to the line end:
  // 300 characters become 254 plus the line end, while 254 are all kept and grow to 255.
  if (text.size() == LineBuffer - 1)
    text[LineBuffer - 2] = '\n';
  else
    text += '\n';
  emitText(text);
}

void CLogger::printLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprintLine(format, args);
  va_end(args);
}

void CLogger::print(const char* format, ...) {
  if (noDisplayer()) return;
  va_list args;
  va_start(args, format);
  std::string text = vformatBounded(LineBuffer, format, args);
  va_end(args);
  emitText(text);
}

void CLogger::printRaw(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = vformatBounded(LineBuffer, format, args);
  va_end(args);
  printRawText(text);
}

// Goes straight to the displayers, so it neither completes nor disturbs a pending partial line.
void CLogger::printRawText(const std::string& text) {
  TLogLineInfo info;
  for (IDisplayer* d : _Displayers) d->output(info, text);
}

void CLogger::emitText(const std::string& text) {
  // Fetched before the block below because processName() takes the same non-recursive lock;
  // calling it inside would deadlock.
  const std::string& process = processName();
  TLogState& s = logState();
  uint32_t thread = currentThreadId();
  bool positioned = ownsFreshPosition();
  const char* file = positioned ? _File : nullptr;
  int32_t lineNo = positioned ? _Line : -1;
  TLogLineInfo info;
  std::string line;
  std::vector<CLogger*> held;
  {
    std::lock_guard<std::mutex> g(s.Lock);
    auto pending = s.Pending.find(thread);
    // No line end yet: the text is queued and nothing is output. The first piece fixes time, kind
    // and position for the whole line; later pieces add only their text.
    if (text.find('\n') == std::string::npos) {
      if (pending == s.Pending.end()) {
        TLogState::TPending& p = s.Pending[thread];
        p.Info.Time = static_cast<uint32_t>(std::time(nullptr));
        p.Info.Kind = _Kind;
        p.Info.Process = process;
        p.Info.Thread = thread;
        p.Info.SourceFile = file;
        p.Info.SourceLine = lineNo;
        p.Text = text;
        pending = s.Pending.find(thread);
      } else {
        pending->second.Text += text;
      }
      // The position lock stays held until the line is complete; the pending
      // line remembers it so that completing the line releases it.
      if (positioned) {
        pending->second.Held.push_back(this);
        _PositionFresh = false;
      }
      return;
    }
    if (pending == s.Pending.end()) {
      info.Time = static_cast<uint32_t>(std::time(nullptr));
      info.Kind = _Kind;
      info.Process = process;
      info.Thread = thread;
      info.SourceFile = file;
      info.SourceLine = lineNo;
      line = text;
    } else {
      // The line keeps the first piece's info, even when another logger completes it, but the
      // filters and displayers used below are those of the completing logger.
      info = pending->second.Info;
      line = pending->second.Text + text;
      // The held locks are taken over here and released only after output, when the state's lock
      // is no longer held.
      held.swap(pending->second.Held);
      s.Pending.erase(pending);
    }
  }

  for (IDisplayer* d : _BypassDisplayers) d->output(info, line);
  // Runs after the bypass displayers, so they get the line without a call stack. The completing
  // logger's kind decides, not the kind stored in info.
  if (_Kind == LogError || _Kind == LogAssert) captureCallStack(info.StackAndLog, 4);
  if (acceptsText(line))
    for (IDisplayer* d : _Displayers) d->output(info, line);
  if (positioned) unsetPosition();
  for (CLogger* l : held) l->releaseHeldPosition();
}

// Gives back the lock kept for a queued piece. Unlike unsetPosition() it leaves the position
// fields alone: the piece has already used its position, and a newer one set on this logger may
// still be waiting for its line.
void CLogger::releaseHeldPosition() {
  if (_PositionDepth > 0) {
    --_PositionDepth;
    _Mutex.leave();
  }
}

// With positive filters, at least one has to occur in the line; after that a single negative match
// rejects it. With positive "foo" and negative "secret", "foo and secret" is refused.
bool CLogger::acceptsText(const std::string& line) const {
  if (!_PositiveFilters.empty()) {
    bool found = false;
    for (const std::string& f : _PositiveFilters)
      if (line.find(f) != std::string::npos) {
        found = true;
        break;
      }
    if (!found) return false;
  }
  for (const std::string& f : _NegativeFilters)
    if (line.find(f) != std::string::npos) return false;
  return true;
}

// Duplicates are checked within the chosen list only, so a displayer on both lists gets an
// accepted line twice. The logger stores the bare pointer and does not delete it; detach a
// displayer before it is destroyed.
void CLogger::attachDisplayer(IDisplayer* displayer, bool bypassFilter) {
  if (!displayer) {
    qxWarning("Trying to add a NULL displayer");
    return;
  }
  std::list<IDisplayer*>& list = bypassFilter ? _BypassDisplayers : _Displayers;
  if (std::find(list.begin(), list.end(), displayer) != list.end()) {
    qxWarning("Couldn't add the displayer, it was already added");
    return;
  }
  list.push_back(displayer);
}

void CLogger::detachDisplayer(IDisplayer* displayer) {
  _Displayers.remove(displayer);
  _BypassDisplayers.remove(displayer);
}

bool CLogger::attached(const IDisplayer* displayer) const {
  return std::find(_Displayers.begin(), _Displayers.end(), displayer) != _Displayers.end() ||
         std::find(_BypassDisplayers.begin(), _BypassDisplayers.end(), displayer) != _BypassDisplayers.end();
}

void CLogger::addPositiveFilter(const std::string& filter) { _PositiveFilters.push_back(filter); }
void CLogger::addNegativeFilter(const std::string& filter) { _NegativeFilters.push_back(filter); }

// Null clears both lists. Otherwise every entry equal to the whole string is removed from both; a
// partial match does not count.
void CLogger::removeFilter(const char* filter) {
  if (!filter) {
    resetFilters();
    return;
  }
  _PositiveFilters.remove(filter);
  _NegativeFilters.remove(filter);
}

void CLogger::displayFilter(CLogger& target) {
  target.printLine("Positive Filter(s):");
  for (const std::string& f : _PositiveFilters) target.printLine("'%s'", f.c_str());
  target.printLine("Negative Filter(s):");
  for (const std::string& f : _NegativeFilters) target.printLine("'%s'", f.c_str());
}

void CLogger::resetFilters() {
  _PositiveFilters.clear();
  _NegativeFilters.clear();
}

// ---------------------------------------------------------------------------

namespace {
// Recursive because a message logged during setup calls setupDebug() again on the same thread;
// SetupRunning then sends that call back.
std::recursive_mutex& setupLock() {
  static std::recursive_mutex* m = new std::recursive_mutex;
  return *m;
}
bool SetupDone = false;
bool SetupRunning = false;
bool InitDebug2Done = false;
}  // namespace

void setupDebug(const char* logDirectory, bool logInFile) {
  if (SetupDone) return;
  std::lock_guard<std::recursive_mutex> g(setupLock());
  if (SetupDone || SetupRunning) return;
  SetupRunning = true;

  installExceptionTranslator();
  // The loggers are built before the displayers, so a message from a displayer's constructor finds
  // a logger; it has no displayer yet and drops the line.
  ErrorLog = new CLogger(LogError);
  WarningLog = new CLogger(LogWarning);
  InfoLog = new CLogger(LogInformation);
  DebugLog = new CLogger(LogDebug);
  AssertLog = new CLogger(LogAssert);

  DefaultStdDisplayer = new CStdDisplayer("DEFAULT_SD");
  if (!isDebuggerPresent()) {
    DefaultMsgBoxDisplayer = new CMsgBoxDisplayer("DEFAULT_MBD");
    DefaultMsgBoxDisplayer->IgnoreNextTime = false;
  }
  if (logInFile) {
    std::string path;
    if (logDirectory) {
      // Used as a plain prefix, so it needs its own trailing separator: "logs/" gives
      // "logs/log.log", "logs" gives "logslog.log".
      path = logDirectory;
    } else {
      char cwd[4096];
      if (getcwd(cwd, sizeof(cwd))) path = std::string(cwd) + "/";
    }
    DefaultFileDisplayer = new CFileDisplayer(path + "log.log", false, "DEFAULT_FD");
  }
  DefaultMemDisplayer = new CMemDisplayer("DEFAULT_MD");
  initDebug2(logInFile);

  SetupRunning = false;
  SetupDone = true;
}

// Needs the loggers and displayers that setupDebug() builds.
void initDebug2(bool logInFile) {
  if (InitDebug2Done) {
    qxWarning("QXMISC::initDebug2() already called");
    return;
  }
  InitDebug2Done = true;
  InfoLog->attachDisplayer(DefaultStdDisplayer);
  WarningLog->attachDisplayer(DefaultStdDisplayer);
  AssertLog->attachDisplayer(DefaultStdDisplayer);
  ErrorLog->attachDisplayer(DefaultStdDisplayer);

  // Attached as bypass, so the memory log keeps lines that the filters hold back. It is also the
  // only default displayer of DebugLog.
  DebugLog->attachDisplayer(DefaultMemDisplayer, true);
  InfoLog->attachDisplayer(DefaultMemDisplayer, true);
  WarningLog->attachDisplayer(DefaultMemDisplayer, true);
  AssertLog->attachDisplayer(DefaultMemDisplayer, true);
  ErrorLog->attachDisplayer(DefaultMemDisplayer, true);

  if (logInFile && DefaultFileDisplayer) {
    InfoLog->attachDisplayer(DefaultFileDisplayer);
    WarningLog->attachDisplayer(DefaultFileDisplayer);
    AssertLog->attachDisplayer(DefaultFileDisplayer);
    ErrorLog->attachDisplayer(DefaultFileDisplayer);
  }
  // Attached last: displayers are served in list order, so standard output and the file get a line
  // before the message box does.
  if (DefaultMsgBoxDisplayer) {
    AssertLog->attachDisplayer(DefaultMsgBoxDisplayer);
    ErrorLog->attachDisplayer(DefaultMsgBoxDisplayer);
  }
}

// Formats first and passes the result through "%s", so percent signs that came in with the
// arguments are not read as a format again.
void reportError(const char* format, ...) {
  setupDebug(nullptr, true);
  va_list args;
  va_start(args, format);
  std::string text = vformatBounded(LineBuffer, format, args);
  va_end(args);
  // The request is made before the line but acted on after it, so the line is output before the
  // debugger stops.
  if (!DefaultMsgBoxDisplayer) DebugBreakRequested = true;
  ErrorLog->printLine("%s", text.c_str());
  if (DebugBreakRequested) debugBreak();
}

}  // namespace QXMISC
