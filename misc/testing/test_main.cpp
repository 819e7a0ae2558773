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
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

void startThreadLocalWatcher() {
#ifdef _WIN32
  testing::TestPartResultArray results;
  testing::ScopedFakeTestPartResultReporter reporter(
      testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  startThreadLocalWatcher();
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
