// The entry point of every test executable: GoogleTest's own main, with one
// step first on Windows.
//
// There GoogleTest keeps its per-thread values in a registry that starts a
// watcher thread for a thread the first time that thread stores one; the
// main thread first does so when a test reports anything other than a plain
// pass (a skip, a failure).  When that is the last test, the watcher thread
// is still starting while the process exits, and Wine's process exit can
// then crash on it (SIGSEGV in the half-made thread, exit code 139, after
// every test passed).  Installing a result reporter for the main thread
// once, before any test runs, starts that watcher at once instead.
//
// With QX_RESERVE_LOW_4GB=1 the tests run in the high-address mode of
// misc/testing/high_address_mode_win32.h.
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#ifdef _WIN32
#include "misc/testing/high_address_mode_win32.h"
#endif

namespace {

void startThreadLocalWatcher() {
#ifdef _WIN32
  testing::TestPartResultArray results;
  testing::ScopedFakeTestPartResultReporter reporter(
      testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
#endif
}

int runTests(int argc, char** argv) {
  startThreadLocalWatcher();
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  if (QXMISCTEST::highAddressModeRequested()) return QXMISCTEST::runInHighAddressMode(runTests, argc, argv);
#endif
  return runTests(argc, argv);
}
