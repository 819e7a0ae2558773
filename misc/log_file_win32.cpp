// The shared log file on Windows: a named mutex per path, appends on a handle
// opened with FILE_APPEND_DATA only (the system puts each write whole at the
// end of the file), and a share mode that lets other writers move the file.
#include "misc/log_file.h"

#include <windows.h>

namespace QXMISC {

std::string fullLogPath(const std::string& fileName) {
  char buf[MAX_PATH * 4];
  DWORD n = GetFullPathNameA(fileName.c_str(), sizeof(buf), buf, nullptr);
  if (n == 0 || n >= sizeof(buf)) return fileName;
  return std::string(buf, n);
}

CLogFileLock::CLogFileLock(const std::string& fileName) : _Handle(nullptr) {
  HANDLE h = CreateMutexA(nullptr, FALSE, lockName(fileName).c_str());
  if (!h) return;
  DWORD r = WaitForSingleObject(h, INFINITE);
  // An abandoned mutex (its holder died) is ours now.
  if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) {
    CloseHandle(h);
    return;
  }
  _Handle = h;
}

CLogFileLock::~CLogFileLock() {
  if (!_Handle) return;
  ReleaseMutex(static_cast<HANDLE>(_Handle));
  CloseHandle(static_cast<HANDLE>(_Handle));
}

bool appendLogFile(const std::string& fileName, const std::string& data) {
  HANDLE f = CreateFileA(fileName.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = data.empty() || WriteFile(f, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
  CloseHandle(f);
  return ok && written == data.size();
}

int64_t logFileSize(const std::string& fileName) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExA(fileName.c_str(), GetFileExInfoStandard, &a)) return -1;
  return (static_cast<int64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

bool moveLogFile(const std::string& fileName, const std::string& newName) {
  return MoveFileA(fileName.c_str(), newName.c_str()) != 0;
}

}  // namespace QXMISC
