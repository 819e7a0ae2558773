// qxbitmap.exe as a user runs it: a DDS fixture into an output directory that
// exists, that does not exist yet (made, with its parents), and that is a file.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "misc/testing/file_text.h"
#include "misc/testing/test_data.h"

namespace {

// The result keeps its trailing separator, so a file name can be appended directly. With no
// separator in the path, npos + 1 wraps to 0 and the result is empty.
std::string binDir() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.find_last_of("\\/") + 1);
}

// Runs qxbitmap with its standard error into `errFile`; the exit status.
int runQxBitmap(const std::string& args, const std::string& errFile) {
  // The TRUE makes the handle inheritable. Together with the inherit flag given to CreateProcessA,
  // it lets the child write to this file.
  SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
  HANDLE err = CreateFileA(errFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
  // -1 lies outside the tool's statuses 0 to 3, so a failed launch can't pass for an expected
  // result.
  if (err == INVALID_HANDLE_VALUE) return -1;
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdError = err;
  si.hStdOutput = err;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi = {};
  // With no application name passed, the program is taken from the first token, so the quotes keep
  // a directory with spaces in one piece.
  std::string cmd = "\"" + binDir() + "qxbitmap.exe\" " + args;
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    CloseHandle(err);
    return -1;
  }
  // Until the process ends, GetExitCodeProcess would report STILL_ACTIVE (259) instead of its
  // status.
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(err);
  return static_cast<int>(code);
}

using QXTEST::readFile;

bool exists(const std::string& name) { return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(QxBitmap, WritesEveryLevelIntoItsOutputDirectory) {
  const std::string dds = QXMISCTEST::testDataPath("src_dxt1.dds");
  struct Case {
    const char* Name;
    std::string OutDir;
    int Status;
    const char* Message;
  } cases[] = {
      {"existing directory", "out_existing", 0, nullptr},
      {"missing directory", "out_missing", 0, nullptr},
      {"missing directory and parent", "out_parent/sub", 0, nullptr},
      {"a file in its place", "out_file", 3, "qxbitmap: out_file is not a directory"},
  };
  // What an earlier run left: the missing directories must be missing.
  for (const char* d : {"out_existing", "out_missing", "out_parent/sub", "out_parent"}) {
    // Files go before their directory, and out_parent/sub before out_parent, because
    // RemoveDirectoryA refuses a directory that isn't empty. Failures are ignored: on a first run
    // there is nothing to delete.
    for (int k = 0; k < 5; ++k) DeleteFileA((std::string(d) + "/src_dxt1_level" + std::to_string(k) + ".tga").c_str());
    RemoveDirectoryA(d);
  }
  CreateDirectoryA("out_existing", nullptr);
  for (const char* f : {"out_file"}) {
    FILE* file = std::fopen(f, "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // OutDir is passed unquoted, so the names in the table must not contain spaces. CREATE_ALWAYS
    // empties err.txt for each case, so a message can't come from an earlier one.
    EXPECT_EQ(runQxBitmap("\"" + dds + "\" " + c.OutDir, "err.txt"), c.Status);
    std::string out = readFile("err.txt");
    if (c.Message) {
      EXPECT_NE(out.find(c.Message), std::string::npos) << out;
      continue;
    }
    // Checks that levels 0 to 4 exist, not what they contain.
    for (int k = 0; k < 5; ++k)
      EXPECT_TRUE(exists(c.OutDir + "/src_dxt1_level" + std::to_string(k) + ".tga")) << k << "\n" << out;
  }
}

}  // namespace
