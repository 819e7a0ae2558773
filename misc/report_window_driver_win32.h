// Test support: drives the report window ("QXReportWindow") from a thread of
// its own, in this process or in a child process, and runs this test program
// again as a child.
//
// CReportDriver acts once on the first report window that becomes visible;
// any later window is dismissed with Escape, and so is a window still open
// 20 s after it was acted on (counted as a rescue), so a test never leaves a
// window blocking.  Tests judge the rescues, not the time the action took:
// a loaded machine may take long to handle a click.
#pragma once
#include <windows.h>
#include <tlhelp32.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace QXTEST {

// The process that started `pid`, or 0.
inline DWORD parentProcess(DWORD pid) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof(entry);
  DWORD parent = 0;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    if (entry.th32ProcessID == pid) parent = entry.th32ParentProcessID;
  CloseHandle(snapshot);
  return parent;
}

// The first visible top-level window of that class (and title, unless null)
// that belongs to process `pid`: tests run side by side, each with its own
// windows.  In the high-address test mode a test program runs in a copy that
// it started itself: a window of a process that `pid` started counts too.
struct TWindowSearch {
  DWORD Pid;
  const char* Class;
  const char* Title;
  HWND Found;
};

inline BOOL CALLBACK matchTopWindow(HWND w, LPARAM p) {
  TWindowSearch* s = reinterpret_cast<TWindowSearch*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  char name[64] = {0}, text[256] = {0};
  GetClassNameA(w, name, sizeof(name));
  if (lstrcmpiA(name, s->Class) != 0 || !IsWindowVisible(w)) return TRUE;
  if (owner != s->Pid && parentProcess(owner) != s->Pid) return TRUE;
  if (s->Title) {
    GetWindowTextA(w, text, sizeof(text));
    if (lstrcmpA(text, s->Title) != 0) return TRUE;
  }
  s->Found = w;
  return FALSE;
}

inline HWND findTopWindow(DWORD pid, const char* cls, const char* title = nullptr) {
  TWindowSearch search = {pid, cls, title, nullptr};
  EnumWindows(matchTopWindow, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

inline HWND reportWindow(DWORD pid) { return findTopWindow(pid, "QXReportWindow"); }

inline HWND childControl(HWND parent, const char* cls, const char* text) {
  return FindWindowExA(parent, nullptr, cls, text);
}

inline std::string windowText(HWND w) {
  int n = GetWindowTextLengthA(w);
  std::string s(n + 1, '\0');
  GetWindowTextA(w, &s[0], n + 1);
  s.resize(n);
  return s;
}

// A click as the control sends it to its parent.
inline bool pressButton(HWND window, const char* text) {
  HWND b = childControl(window, "Button", text);
  if (!b) return false;
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(b), BN_CLICKED), reinterpret_cast<LPARAM>(b));
  return true;
}

inline void pressEscape(HWND target) { PostMessageA(target, WM_CHAR, 27, 1); }

class CReportDriver {
 public:
  explicit CReportDriver(std::function<void(HWND)> action)
      : _Action(action), _Process(GetCurrentProcessId()), _Thread([this] { run(); }) {}
  ~CReportDriver() {
    _Stop = true;
    _Thread.join();
  }
  // Number of report windows seen so far.
  int windowsSeen() const { return _Seen; }
  // GetTickCount() when the first window was acted on (0: not yet).
  DWORD firstActionAt() const { return _FirstActionAt; }
  // Windows the watchdog had to dismiss after the action left them open.
  int rescues() const { return _Rescues; }
  // Watches the windows of another process (a child) instead of this one's.
  void watchProcess(DWORD pid) { _Process = pid; }

 private:
  void run() {
    HWND acted = nullptr;
    DWORD actedAt = 0;
    while (!_Stop) {
      HWND w = reportWindow(_Process);
      if (w && w != acted) {
        ++_Seen;
        if (_Seen == 1) _FirstActionAt = GetTickCount();
        if (_Seen == 1 && _Action) {
          _Action(w);
        } else {
          pressEscape(w);
        }
        acted = w;
        actedAt = GetTickCount();
      } else if (w && GetTickCount() - actedAt > 20000) {
        ++_Rescues;
        pressEscape(w);
        actedAt = GetTickCount();
      } else if (!w) {
        acted = nullptr;
      }
      Sleep(10);
    }
  }

  std::function<void(HWND)> _Action;
  std::atomic<DWORD> _Process;
  std::atomic<bool> _Stop{false};
  std::atomic<int> _Seen{0}, _Rescues{0};
  std::atomic<DWORD> _FirstActionAt{0};
  std::thread _Thread;
};

// Sets or removes an environment variable for the life of the object.
class CScopedEnvironment {
 public:
  CScopedEnvironment(const char* name, const char* value) : _Name(name) {
    char buf[1024];
    DWORD n = GetEnvironmentVariableA(name, buf, sizeof(buf));
    _Had = n > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    if (_Had) _Old.assign(buf, n < sizeof(buf) ? n : 0);
    SetEnvironmentVariableA(name, value);
  }
  ~CScopedEnvironment() { SetEnvironmentVariableA(_Name.c_str(), _Had ? _Old.c_str() : nullptr); }

 private:
  std::string _Name;
  bool _Had;
  std::string _Old;
};

struct TChildResult {
  bool Finished = false;
  DWORD ExitCode = 0;
  std::string Output;
};

// Runs the test `name` of this program (usually a DISABLED_ one) in a child
// process with QX_REPORT_CHILD set and QELT_IGNORE_ASSERT as asked, `driver`
// watching its windows; the child is killed after `timeoutMs`.  Output holds its standard output and error
// with "\n" line ends.
inline TChildResult runChild(const std::string& name, bool ignoreAssert, CReportDriver& driver,
                             DWORD timeoutMs = 60000) {
  TChildResult r;
  char exe[MAX_PATH + 1] = {0};
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string cmd = std::string("\"") + exe + "\" --gtest_also_run_disabled_tests --gtest_filter=" + name;
  SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
  HANDLE readEnd, writeEnd;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return r;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si;
  ZeroMemory(&si, sizeof(si));
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi;
  BOOL started;
  {
    CScopedEnvironment child("QX_REPORT_CHILD", "1");
    CScopedEnvironment ignore("QELT_IGNORE_ASSERT", ignoreAssert ? "1" : nullptr);
    started = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  }
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return r;
  }
  driver.watchProcess(pi.dwProcessId);
  std::thread reader([&] {
    char buf[4096];
    DWORD got;
    while (ReadFile(readEnd, buf, sizeof(buf), &got, nullptr) && got) r.Output.append(buf, got);
  });
  if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0) {
    r.Finished = true;
    GetExitCodeProcess(pi.hProcess, &r.ExitCode);
  } else {
    TerminateProcess(pi.hProcess, 99);
    WaitForSingleObject(pi.hProcess, 10000);
  }
  reader.join();
  CloseHandle(readEnd);
  // The child's standard output is in text mode: line ends arrive as "\r\n".
  std::string lf;
  for (char c : r.Output)
    if (c != '\r') lf += c;
  r.Output.swap(lf);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return r;
}

inline bool isChild() { return GetEnvironmentVariableA("QX_REPORT_CHILD", nullptr, 0) > 0; }

}  // namespace QXTEST
