// Tests' helper: the whole content of a file, read in binary mode (an empty
// text when it cannot be opened).
#pragma once
#include <cstdio>
#include <string>

namespace QXTEST {

inline std::string readFile(const std::string& name) {
  std::string s;
  FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

}  // namespace QXTEST
