// Tests' helper: the whole content of a file, read in binary mode (an empty
// text when it cannot be opened).
#pragma once
#include <cstdio>
#include <string>

namespace QXTEST {

// The content into `out`; false, with `out` empty, when the file cannot be
// opened.
inline bool readFileInto(const std::string& name, std::string& out) {
  out.clear();
  FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return false;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
  std::fclose(f);
  return true;
}

inline std::string readFile(const std::string& name) {
  std::string s;
  readFileInto(name, s);
  return s;
}

}  // namespace QXTEST
