// Test support: whether a loaded module holds, in its writable data, a
// pointer to one of its own copies of a text - that is, whether one of its
// text variables is set to that text.  Reads the module's image in memory
// (its section table).
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

namespace QXSOUNDTEST {

inline bool moduleDataPointsAtText(HMODULE module, const char* text) {
  if (!module) return false;
  const uint8_t* base = reinterpret_cast<const uint8_t*>(module);
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);
  const int count = nt->FileHeader.NumberOfSections;
  size_t n = std::strlen(text) + 1;
  std::vector<uintptr_t> copies;
  for (int i = 0; i < count; ++i) {
    const uint8_t* s = base + sections[i].VirtualAddress;
    DWORD size = sections[i].Misc.VirtualSize;
    for (DWORD k = 0; k + n <= size; ++k)
      if (s[k] == uint8_t(text[0]) && std::memcmp(s + k, text, n) == 0) copies.push_back(uintptr_t(s + k));
  }
  for (int i = 0; i < count; ++i) {
    if (!(sections[i].Characteristics & IMAGE_SCN_MEM_WRITE)) continue;
    const uint8_t* s = base + sections[i].VirtualAddress;
    DWORD size = sections[i].Misc.VirtualSize;
    for (DWORD k = 0; k + sizeof(uintptr_t) <= size; k += sizeof(uintptr_t)) {
      uintptr_t v;
      std::memcpy(&v, s + k, sizeof v);
      for (uintptr_t c : copies)
        if (v == c) return true;
    }
  }
  return false;
}

// A sound library's report window texts: its own spelling, set on load.
inline void expectSoundMailTexts(HMODULE module) {
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(moduleDataPointsAtText(module, "The email was succefully sent"));
  EXPECT_TRUE(moduleDataPointsAtText(module, "Failed to sent the email"));
  EXPECT_FALSE(moduleDataPointsAtText(module, "The email was successfully sent"));
  EXPECT_FALSE(moduleDataPointsAtText(module, "Failed to send the email"));
}

}  // namespace QXSOUNDTEST
