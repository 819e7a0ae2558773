// The picture kernels called on a stack that is only 4-byte aligned, as the
// 32-bit Windows ABI allows (a thread or a callback of an engine built by
// another compiler): every kernel, in every form this processor has, called
// through a trampoline that leaves the stack 4, 8 and 12 bytes off a 16-byte
// boundary, gives the bytes of an aligned call and does not fault.  On
// 64-bit Windows every caller keeps the stack 16-byte aligned (the x64
// calling convention): there the test says so and skips.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "misc/bitmap_kernels.h"

using namespace QXMISC;

#if defined(__i386__)
// qx_callOffStack(fn, arg, offset): calls fn(arg) with the stack pointer
// `offset` bytes below a 16-byte boundary at the call (0 is the alignment
// GCC's own code keeps).
extern "C" void qx_callOffStack(void (*fn)(void*), void* arg, uint32_t offset) asm("qx_callOffStack");
asm(R"(
  .text
  .globl qx_callOffStack
qx_callOffStack:
  pushl %ebp
  movl %esp, %ebp
  movl 8(%ebp), %eax
  movl 12(%ebp), %ecx
  andl $-16, %esp
  subl 16(%ebp), %esp
  subl $12, %esp
  pushl %ecx
  call *%eax
  movl %ebp, %esp
  popl %ebp
  ret
)");

namespace {

void runFunction(void* f) { (*static_cast<std::function<void()>*>(f))(); }

void callOffStack(std::function<void()> f, uint32_t offset) { qx_callOffStack(runFunction, &f, offset); }

std::vector<uint8> randomBytes(size_t n, uint32 seed) {
  std::mt19937 random(seed);
  std::vector<uint8> v(n);
  for (uint8& b : v) b = static_cast<uint8>(random());
  return v;
}

struct CKernelCall {
  const char* Name;
  // Runs the kernel, writing its output into `out`.
  std::function<void(std::vector<uint8>& out)> Run;
};

std::vector<CKernelCall> kernelCalls() {
  std::vector<CKernelCall> calls;
  const CBitmap::TPixelFormat formats[] = {CBitmap::DXTC1, CBitmap::DXTC1Alpha, CBitmap::DXTC3, CBitmap::DXTC5};
  // Odd and even rows of blocks (the AVX2 form decodes pairs and the last
  // block of an odd row alone).
  for (CBitmap::TPixelFormat f : formats)
    for (uint32 cols : {3u, 4u}) {
      const uint32 rows = 2, bb = CBitmap::blockBytes(f);
      std::vector<uint8> blocks = randomBytes(cols * rows * bb, 7 + f + cols);
      calls.push_back({CBitmap::formatName(f), [=](std::vector<uint8>& out) {
                         out.assign(cols * 16 * rows * 4, 0);
                         decodeDXTCLevel(f, blocks.data(), cols, rows, out.data(), cols * 16);
                       }});
    }
  const std::vector<uint8> picture = randomBytes(32 * 8 * 4, 3);
  calls.push_back({"buildMipLevelRGBA", [=](std::vector<uint8>& out) {
                     out.assign(16 * 4 * 4, 0);
                     buildMipLevelRGBA(picture.data(), 32, 8, out.data());
                   }});
  calls.push_back({"swapRedBlue32", [=](std::vector<uint8>& out) {
                     out.assign(picture.size(), 0);
                     swapRedBlue32(picture.data(), out.data(), picture.size() / 4);
                   }});
  return calls;
}

TEST(PictureKernelsOnAMisalignedStack, EveryKernelInEveryForm) {
  const std::vector<CKernelCall> calls = kernelCalls();
  for (int f = PlainKernels; f <= pictureKernelsBestForm(); ++f) {
    const TPictureKernelForm form = static_cast<TPictureKernelForm>(f);
    ASSERT_EQ(form, setPictureKernelsForm(form));
    for (const CKernelCall& call : calls) {
      std::vector<uint8> aligned;
      call.Run(aligned);
      for (uint32_t offset : {0u, 4u, 8u, 12u}) {
        SCOPED_TRACE(testing::Message() << call.Name << " in the " << pictureKernelsFormName(form)
                                        << " form, stack " << offset << " bytes off");
        std::vector<uint8> out;
        callOffStack([&] { call.Run(out); }, offset);
        EXPECT_EQ(out, aligned);
      }
    }
  }
  setPictureKernelsForm(pictureKernelsBestForm());
}

}  // namespace
#else
TEST(PictureKernelsOnAMisalignedStack, EveryKernelInEveryForm) {
  GTEST_SKIP() << "the x64 calling convention keeps every caller's stack 16-byte aligned";
}
#endif
