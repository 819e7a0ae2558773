// The tests' fixture files: misc/testdata/NAME below the source tree named by
// QX_SOURCE_DIR (the test runner sets it; "." when unset).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "misc/testing/file_text.h"

namespace QXMISCTEST {

// The path of misc/testdata/`name`.
inline std::string testDataPath(const std::string& name) {
  const char* root = std::getenv("QX_SOURCE_DIR");
  return std::string(root ? root : ".") + "/misc/testdata/" + name;
}

// The bytes of misc/testdata/`name`; a file that cannot be opened is a test
// failure and gives no bytes.
inline std::vector<uint8_t> readTestData(const std::string& name) {
  const std::string path = testDataPath(name);
  std::string text;
  if (!QXTEST::readFileInto(path, text)) ADD_FAILURE() << "cannot open " << path;
  return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace QXMISCTEST
