// The current-thread call stack, the symbol handler's late module loading and
// the memory reader that reports are built with.
#include "misc/call_stack.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>

#include "misc/frame_symbol.h"
#include "misc/symbol_handler_win32.h"

using namespace QXMISC;

namespace {

int StackCallLine = 0;

__attribute__((noinline)) void stackOfThisFunction(TCallStack& frames) {
  // The store after the call, on the same line, keeps the return address on
  // the line of the call.
  getCurrentCallStack(frames); StackCallLine = __LINE__;
}

bool endsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

void expectCallerFirst(const TCallStack& frames, const char* outer) {
  ASSERT_GE(frames.size(), 2u);
  EXPECT_TRUE(endsWith(frames[0].first, "call_stack_win32_test.cpp(" + std::to_string(StackCallLine) + ")"))
      << frames[0].first;
  EXPECT_NE(frames[0].second.find("stackOfThisFunction"), std::string::npos) << frames[0].second;
  EXPECT_NE(frames[1].second.find(outer), std::string::npos) << frames[1].second;
}

TEST(CurrentCallStack, StartsWithTheCallerOnEveryThread) {
  TCallStack frames;
  stackOfThisFunction(frames);
  expectCallerFirst(frames, "CurrentCallStack_StartsWithTheCallerOnEveryThread_Test::TestBody");
  for (const auto& f : frames) {
    EXPECT_FALSE(f.first.empty());
    EXPECT_FALSE(f.second.empty());
  }

  TCallStack fromThread;
  std::thread worker([&] { stackOfThisFunction(fromThread); });
  worker.join();
  ASSERT_GE(fromThread.size(), 1u);
  EXPECT_NE(fromThread[0].second.find("stackOfThisFunction"), std::string::npos);
  EXPECT_LT(fromThread.size(), frames.size() + 10);
}

// A module loaded after the symbol handler started is found all the same.
TEST(SymbolHandler, FindsSymbolsOfAModuleLoadedLater) {
  TCallStack frames;
  getCurrentCallStack(frames);  // the handler is initialised by now
  const char* dll = "shlwapi.dll";
  ASSERT_EQ(GetModuleHandleA(dll), nullptr) << "pick a module this test does not load yet";
  HMODULE module = LoadLibraryA(dll);
  ASSERT_NE(module, nullptr);
  FARPROC entry = GetProcAddress(module, "PathFindFileNameA");
  ASSERT_NE(entry, nullptr);
  TAddress address = reinterpret_cast<uintptr_t>(entry);
  std::string name;
  DWORD displacement = 1;
  {
    CSymbolHandler::CLock lock;
    ASSERT_TRUE(CSymbolHandler::symbol(address, name, displacement));
  }
  EXPECT_NE(name.find("PathFindFileNameA"), std::string::npos) << name;
  EXPECT_EQ(displacement, 0u);
  // A module without line records: its name and the address, with all 16
  // digits on 64-bit Windows.
  char hex[24];
  snprintf(hex, sizeof(hex), sizeof(void*) == 8 ? "0x%016llX" : "0x%llX", static_cast<unsigned long long>(address));
  EXPECT_EQ(CSymbolHandler::location(address, false), std::string("shlwapi!") + hex);
  FreeLibrary(module);
}

TEST(SymbolHandler, UnknownAddressesHaveNoModule) {
  CSymbolHandler::CLock lock;
  std::string name;
  DWORD displacement;
  EXPECT_FALSE(CSymbolHandler::symbol(0x10, name, displacement));
  // Addresses have all 16 digits on 64-bit Windows.
  EXPECT_EQ(CSymbolHandler::location(0x10, true), sizeof(void*) == 8 ? "<NoModule>!0x0000000000000010" : "<NoModule>!0x10");
}

// Pointers found on a stack may lead anywhere: the reader answers false for
// memory that cannot be read instead of faulting.
TEST(ProcessMemoryReader, UnreadableMemoryAnswersFalse) {
  char* page = static_cast<char*>(VirtualAlloc(nullptr, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(page, nullptr);
  const char text[] = "readable";
  memcpy(page + 4096 - 4, "tail", 4);  // runs into the guarded page: no terminator
  memcpy(page, text, sizeof(text));
  DWORD old;
  ASSERT_TRUE(VirtualProtect(page + 4096, 4096, PAGE_NOACCESS, &old));
  uint64_t base = reinterpret_cast<uintptr_t>(page);

  CProcessMemoryReader memory;
  char out[9] = {0};
  EXPECT_TRUE(memory.read(base, out, sizeof(text)));
  EXPECT_STREQ(out, "readable");
  EXPECT_FALSE(memory.read(base + 4096, out, 1));
  EXPECT_FALSE(memory.read(base + 4094, out, 4));  // straddles the boundary
  EXPECT_FALSE(memory.read(0, out, 1));
  EXPECT_FALSE(memory.read(0x10, out, 1));

  EXPECT_EQ(quotedText(base, memory), "\"readable\"");
  char raw[24];
  snprintf(raw, sizeof(raw), "0x%llX", static_cast<unsigned long long>(base + 4092));
  EXPECT_EQ(quotedText(base + 4092, memory), raw);
  VirtualFree(page, 0, MEM_RELEASE);
}

}  // namespace
