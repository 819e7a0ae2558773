// The log file as several writers share it: the drivers of one process (each
// with its own copy of the support library and its own displayer lock) and
// other processes appending to the same "log.log".
//
//   CLogFileLock   a lock named after the file's full path, the same object in
//                  every module and process that names that file; it guards the
//                  size check and the move of the file aside, and each append.
//   appendLogFile  one write of a whole entry on a handle opened for appending,
//                  so no other writer's entry lands inside it.
//
// Lacks: on the native build the lock is process-wide only (the Windows build
// uses a named mutex, seen by every process).
#pragma once
#include <cstdint>
#include <string>

namespace QXMISC {

class CLogFileLock {
 public:
  // Waits for the lock of `fileName`; a lock that cannot be made is skipped
  // (the writer goes on unguarded rather than losing its line).
  explicit CLogFileLock(const std::string& fileName);
  ~CLogFileLock();
  CLogFileLock(const CLogFileLock&) = delete;
  CLogFileLock& operator=(const CLogFileLock&) = delete;

  // The name of the lock: derived from the full path, the same for every
  // spelling of it (case, separators, relative or absolute).
  static std::string lockName(const std::string& fileName);

 private:
  void* _Handle;
};

// Appends `data` in one system write; false when the file cannot be opened or
// the write fails.
bool appendLogFile(const std::string& fileName, const std::string& data);

// The file's size in bytes, or -1 when it does not exist.
int64_t logFileSize(const std::string& fileName);

// Moves the file to `newName`; false when it cannot.
bool moveLogFile(const std::string& fileName, const std::string& newName);

// The full path of `fileName` as the system resolves it.
std::string fullLogPath(const std::string& fileName);

}  // namespace QXMISC
