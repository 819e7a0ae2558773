// The test programs' exit: a program whose last test leaves threads that are
// still starting must end with its tests' result, not crash in Wine's process
// exit (see test_main.cpp).  The check is this program's own exit status,
// which CTest judges; the crash it guards against is a race, seen in a few
// runs of a hundred on a busy machine without the wait in main.
#include <gtest/gtest.h>

#include <windows.h>

namespace {

DWORD WINAPI blockForEver(void* event) {
  WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
  return 0;
}

TEST(TestMainExit, ThreadsStillStartingWhenTheTestsEndDoNotCrashTheExit) {
  // Never set: the threads are still there when the process ends.
  HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(never, nullptr);
  for (int i = 0; i < 16; ++i) {
    HANDLE t = CreateThread(nullptr, 0, blockForEver, never, 0, nullptr);
    ASSERT_NE(t, nullptr);
    CloseHandle(t);
  }
}

}  // namespace
