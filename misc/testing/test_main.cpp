// The entry point of every test executable: GoogleTest's own main, with one
// step after the tests on Windows.
//
// Under Wine a process that ends while one of its threads is still starting
// (created, but not yet through its start-up in the new thread) can crash in
// the exit: SIGSEGV in the half-made thread, exit code 139, after every test
// passed.  Ending the process any other way (ExitProcess, _exit,
// TerminateProcess) crashes the same, since each of them kills that thread.
// GoogleTest starts such a thread itself: the first time a thread stores one
// of its per-thread values (the main thread does so when a test reports a
// skip or a failure, or installs a result reporter) it starts a watcher
// thread for it, and a fast test program returns from main a millisecond
// later; on a busy machine the watcher is often not running by then.
//
// So once the tests have run, main waits until every thread of the process
// has come through its start-up (each passes this program's thread callback
// on the way), and only then returns RUN_ALL_TESTS's own result through the
// normal exit: nothing a test checks or writes at exit is skipped.  The wait
// is bounded; a thread that never gets there does not keep the program.
//
// Lacks: threads started while the process is already exiting (from a static
// destructor or a DLL's detach) are not waited for.
//
// With QX_RESERVE_LOW_4GB=1 the tests run in the high-address mode of
// misc/testing/high_address_mode_win32.h.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>

#include "misc/testing/high_address_mode_win32.h"
#endif

namespace {

#ifdef _WIN32
// Threads that came through their start-up, and threads that ended.
volatile LONG ThreadsStarted = 0;
volatile LONG ThreadsEnded = 0;

void NTAPI onThread(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_ATTACH) InterlockedIncrement(&ThreadsStarted);
  if (reason == DLL_THREAD_DETACH) InterlockedIncrement(&ThreadsEnded);
}

// Threads of this process the system lists (-1 when it cannot tell).
long liveThreads() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 e;
  e.dwSize = sizeof e;
  long n = 0;
  DWORD self = GetCurrentProcessId();
  for (BOOL more = Thread32First(snap, &e); more; more = Thread32Next(snap, &e))
    if (e.th32OwnerProcessID == self) ++n;
  CloseHandle(snap);
  return n;
}

// Waits (at most ~10 s) until every listed thread but this one has started.
void waitForStartingThreads() {
  for (int i = 0; i < 10000; ++i) {
    long live = liveThreads();
    if (live < 0 || live <= 1 + ThreadsStarted - ThreadsEnded) return;
    Sleep(1);
  }
}
#endif

}  // namespace

#ifdef _WIN32
// The loader calls this for every thread that starts or ends in the process.
extern "C" __attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK qxTestThreadCallback = onThread;
#endif

static int runTests(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}

int main(int argc, char** argv) {
#ifdef _WIN32
  const int result = QXMISCTEST::highAddressModeRequested()
                         ? QXMISCTEST::runInHighAddressMode(runTests, argc, argv)
                         : runTests(argc, argv);
  waitForStartingThreads();
  return result;
#else
  return runTests(argc, argv);
#endif
}
