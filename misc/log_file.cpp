// The platform-free part of the shared log file: the name of its lock.
#include "misc/log_file.h"

#include <cctype>

#include "misc/common.h"

namespace QXMISC {

std::string CLogFileLock::lockName(const std::string& fileName) {
  std::string path = fullLogPath(fileName);
  // FNV-1a over the path folded to one case and one separator.
  uint64_t hash = 0xcbf29ce484222325ull;
  for (char c : path) {
    unsigned char ch = static_cast<unsigned char>(c == '\\' ? '/' : std::tolower(static_cast<unsigned char>(c)));
    hash = (hash ^ ch) * 0x100000001b3ull;
  }
  return formatBounded(48, "QXMISC.LogFile.%08x%08x", static_cast<unsigned>(hash >> 32),
                       static_cast<unsigned>(hash & 0xFFFFFFFFu));
}

}  // namespace QXMISC
