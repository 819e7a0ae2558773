// The tests' fixture files: misc/testdata/NAME below the source tree named by
// QX_SOURCE_DIR (the test runner sets it; "." when unset).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace QXMISCTEST {

// The bytes of misc/testdata/`name`; a file that cannot be opened is a test
// failure and gives no bytes.
inline std::vector<uint8_t> readTestData(const std::string& name) {
  const char* root = std::getenv("QX_SOURCE_DIR");
  std::string path = std::string(root ? root : ".") + "/misc/testdata/" + name;
  std::vector<uint8_t> data;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    ADD_FAILURE() << "cannot open " << path;
    return data;
  }
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) data.insert(data.end(), buf, buf + n);
  std::fclose(f);
  return data;
}

}  // namespace QXMISCTEST
