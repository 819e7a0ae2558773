// For tests: a fresh copy of the test library report_module_test.dll (each
// copy is its own module with its own support library), beside the program.
#pragma once
#include <windows.h>

#include <string>

namespace QXMISC {

// The path of report_module_test.dll beside the program, and of its copy named
// report_module_test_<suffix>.dll, made (or remade) here; false when copying fails.
inline bool copyReportModule(const std::string& suffix, std::string& original, std::string& copy) {
  char exe[MAX_PATH + 1] = {0};
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string dir(exe);
  dir = dir.substr(0, dir.find_last_of("\\/") + 1);
  original = dir + "report_module_test.dll";
  copy = dir + "report_module_test_" + suffix + ".dll";
  return CopyFileA(original.c_str(), copy.c_str(), FALSE) != 0;
}

}  // namespace QXMISC
