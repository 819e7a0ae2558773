// The high-address test mode (see the header): the relaunch with the low
// 4 GB reserved, the check in the copy, and the tests' own thread.
#include "misc/testing/high_address_mode_win32.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace QXMISCTEST {

namespace {

const char* const RequestVariable = "QX_RESERVE_LOW_4GB";
// Set for the copy only; the copy clears it, so that the processes it starts
// reserve for themselves again.
const char* const CopyVariable = "QX_LOW_4GB_RESERVED";
const uint64_t Low4GB = 0x100000000ull;
const uint64_t Granularity = 0x10000;
const size_t TestStackBytes = 8u << 20;

bool InCopy = false;

bool variableIs(const char* name, const char* value) {
  char buf[16] = {0};
  DWORD n = GetEnvironmentVariableA(name, buf, sizeof(buf));
  return n > 0 && n < sizeof(buf) && std::strcmp(buf, value) == 0;
}

// Reserves [begin, end) in `process`, halving where Wine refuses a range
// (it keeps a few for itself); answers the bytes reserved.
uint64_t reserveRange(HANDLE process, uint64_t begin, uint64_t end) {
  if (VirtualAllocEx(process, reinterpret_cast<void*>(begin), end - begin, MEM_RESERVE, PAGE_NOACCESS))
    return end - begin;
  if (end - begin <= Granularity) return 0;
  uint64_t middle = begin + (((end - begin) / 2) & ~(Granularity - 1));
  return reserveRange(process, begin, middle) + reserveRange(process, middle, end);
}

// Reserves every free region of `process` below 4 GB; the bytes left free.
uint64_t reserveLow4GB(HANDLE process) {
  uint64_t at = Granularity, refused = 0;
  while (at < Low4GB) {
    MEMORY_BASIC_INFORMATION region;
    if (!VirtualQueryEx(process, reinterpret_cast<void*>(at), &region, sizeof(region))) break;
    uint64_t base = reinterpret_cast<uintptr_t>(region.BaseAddress);
    uint64_t end = base + region.RegionSize;
    if (end > Low4GB) end = Low4GB;
    if (region.State == MEM_FREE) {
      uint64_t begin = (base + Granularity - 1) & ~(Granularity - 1);
      if (begin < end) refused += (end - begin) - reserveRange(process, begin, end);
    }
    at = end;
  }
  return refused;
}

// Starts this executable again suspended, reserves its low 4 GB and lets it
// run; its exit code.
int relaunchReserved() {
  char exe[MAX_PATH + 1] = {0};
  if (!GetModuleFileNameA(nullptr, exe, MAX_PATH)) return 1;
  std::string cmd = GetCommandLineA();
  STARTUPINFOA si;
  ZeroMemory(&si, sizeof(si));
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi;
  SetEnvironmentVariableA(CopyVariable, "1");
  // Wine's CreateProcess now and then fails on a loaded machine before the
  // copy has run at all (seen: ERROR_INTERNAL_ERROR, 1359): tried again.
  BOOL started = FALSE;
  DWORD error = 0;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt) Sleep(100 * attempt);
    started = CreateProcessA(exe, &cmd[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi);
    if (!started) error = GetLastError();
  }
  SetEnvironmentVariableA(CopyVariable, nullptr);
  if (!started) {
    std::fprintf(stderr, "high-address mode: CreateProcess failed (%lu)\n", error);
    return 1;
  }
  // The copy ends with this process, even when this one is killed.
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  if (job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    ZeroMemory(&limits, sizeof(limits));
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
    AssignProcessToJobObject(job, pi.hProcess);
  }
  uint64_t refused = reserveLow4GB(pi.hProcess);
  if (refused > (64ull << 20)) {
    std::fprintf(stderr, "high-address mode: %llu MB below 4 GB could not be reserved\n",
                 static_cast<unsigned long long>(refused >> 20));
    TerminateProcess(pi.hProcess, 1);
    return 1;
  }
  ResumeThread(pi.hThread);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  if (job) CloseHandle(job);
  return static_cast<int>(code);
}

struct TTestRun {
  int (*Tests)(int, char**);
  int Argc;
  char** Argv;
  int Result;
};

bool above4GB(const void* p) { return reinterpret_cast<uintptr_t>(p) >= Low4GB; }

DWORD WINAPI testThread(void* param) {
  TTestRun& run = *static_cast<TTestRun*>(param);
  int local = 0;
  if (!above4GB(&local)) {
    std::fprintf(stderr, "high-address mode: the tests' stack lies at %p, below 4 GB\n", static_cast<void*>(&local));
    run.Result = 1;
    return 0;
  }
  run.Result = run.Tests(run.Argc, run.Argv);
  return 0;
}

}  // namespace

bool highAddressModeRequested() { return variableIs(RequestVariable, "1"); }

bool runningInHighAddressMode() { return InCopy; }

int runInHighAddressMode(int (*tests)(int, char**), int argc, char** argv) {
#ifndef _WIN64
  std::fprintf(stderr, "high-address mode: 64-bit only; the tests run as usual\n");
  return tests(argc, argv);
#else
  if (!variableIs(CopyVariable, "1")) return relaunchReserved();
  SetEnvironmentVariableA(CopyVariable, nullptr);
  InCopy = true;
  std::unique_ptr<char[]> probe(new char[64]);
  if (!above4GB(probe.get())) {
    std::fprintf(stderr, "high-address mode: a heap block lies at %p, below 4 GB\n", static_cast<void*>(probe.get()));
    return 1;
  }
  TTestRun run = {tests, argc, argv, 1};
  HANDLE thread = CreateThread(nullptr, TestStackBytes, testThread, &run, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) return 1;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return run.Result;
#endif
}

}  // namespace QXMISCTEST
