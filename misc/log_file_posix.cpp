// The shared log file on the native build: O_APPEND writes, and one lock for
// the whole process (no other process is guarded).
#include "misc/log_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace QXMISC {

namespace {
std::recursive_mutex& processLock() {
  static std::recursive_mutex* m = new std::recursive_mutex;  // lives as long as anything logs
  return *m;
}
}  // namespace

std::string fullLogPath(const std::string& fileName) {
  if (!fileName.empty() && fileName[0] == '/') return fileName;
  char buf[4096];
  if (!getcwd(buf, sizeof(buf))) return fileName;
  return std::string(buf) + "/" + fileName;
}

CLogFileLock::CLogFileLock(const std::string&) : _Handle(&processLock()) { processLock().lock(); }

CLogFileLock::~CLogFileLock() { static_cast<std::recursive_mutex*>(_Handle)->unlock(); }

bool appendLogFile(const std::string& fileName, const std::string& data) {
  int fd = open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ssize_t n;
  do {
    n = write(fd, data.data(), data.size());
  } while (n < 0 && errno == EINTR);
  close(fd);
  return n == static_cast<ssize_t>(data.size());
}

int64_t logFileSize(const std::string& fileName) {
  struct stat st;
  return stat(fileName.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

bool moveLogFile(const std::string& fileName, const std::string& newName) {
  return std::rename(fileName.c_str(), newName.c_str()) == 0;
}

}  // namespace QXMISC
