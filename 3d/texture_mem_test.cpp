// CTextureMem: the placeholder without data, raw pixels (owned or borrowed,
// shorter or longer than the picture), an image file held in memory and one
// the readers refuse, a new block after generation, sharing and its assertion.
#include "3d/texture_mem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "misc/log.h"
#include "misc/mem_stream.h"
#include "misc/testing/capture_displayer.h"
#include "misc/testing/test_data.h"

namespace QX3D {
namespace {

using QXMISC::CBitmap;
using QXMISCTEST::readTestData;

// The placeholder's first texels: black, then the white arrow.
bool isPlaceholder(const CBitmap& b) {
  // The reference is built by the bitmap itself, so the test holds no copy of the picture's bytes.
  CBitmap ref;
  ref.makePlaceholder();
  return b.getWidth(0) == 32 && b.getPixelFormat() == CBitmap::RGBA && b.getPixels(0) == ref.getPixels(0);
}

// Captures what one logger prints for as long as the object lives. Log refers to the caller's
// pointer rather than copying it, so the constructor uses the logger that is in place after
// setupDebug(). The destructor body runs before Cap is destroyed, so the logger is detached while
// the displayer still exists.
struct CaptureOn {
  explicit CaptureOn(QXMISC::CLogger*& log) : Log(log) {
    QXMISC::setupDebug(nullptr, true);
    Log->attachDisplayer(&Cap);
  }
  ~CaptureOn() { Log->detachDisplayer(&Cap); }
  QXMISC::CLogger*& Log;
  QXMISC::CCaptureDisplayer Cap;
};

TEST(TextureMem, RawPixelsOwnedOrBorrowedAndThePlaceholderWithoutData) {
  QXMISC::CStrongPtr<CTextureMem> t = new CTextureMem;
  EXPECT_FALSE(t->supportsSharing());
  EXPECT_FALSE(t->allowDegradation());
  EXPECT_EQ(uint32_t(CBitmap::RGBA), t->_RawFormat);
  t->generate();
  EXPECT_TRUE(isPlaceholder(*t));

  // LevelBytes and Levels are expected results. For 4 x 2 RGBA, 4 * 2 * 4 gives 32 bytes, and the
  // levels 4 x 2, 2 x 1 and 1 x 1 make three. The luminance cases expect a single level.
  struct Case {
    const char* What;
    uint32_t Format, Width, Height, Length;
    bool Owned;
    size_t LevelBytes;
    uint32_t Levels;
  } cases[] = {
      {"owned RGBA 4 x 2", CBitmap::RGBA, 4, 2, 32, true, 32, 3},
      {"borrowed luminance 4 x 4", CBitmap::Luminance, 4, 4, 16, false, 16, 1},
      {"short block: the rest stays black", CBitmap::RGBA, 2, 2, 6, true, 16, 2},
      {"long block: only the picture is read", CBitmap::Luminance, 2, 2, 40, true, 4, 1},
  };
  for (const Case& c : cases) {
    // This array ends with each pass of the loop, so the texture must let go of it before then;
    // the setPointer(nullptr) call below does that.
    uint8_t borrowed[64];
    uint8_t* data = c.Owned ? new uint8_t[c.Length] : borrowed;
    // Values start at 1 and reach at most 40, so a zero in the picture can only be a byte the
    // block did not supply.
    for (uint32_t i = 0; i < c.Length; ++i) data[i] = static_cast<uint8_t>(i + 1);
    t->setPointer(data, c.Length, c.Owned, false, c.Width, c.Height, c.Format);
    EXPECT_TRUE(t->_Modified) << c.What;
    t->generate();
    ASSERT_EQ(c.LevelBytes, t->getPixels(0).size()) << c.What;
    EXPECT_EQ(c.Format, uint32_t(t->getPixelFormat())) << c.What;
    EXPECT_EQ(c.Levels, t->getMipMapCount()) << c.What;
    // The short block gives 1 to 6 followed by ten zeros; the long one gives 1 to 4, and its other
    // 36 bytes are not used.
    for (size_t i = 0; i < c.LevelBytes; ++i)
      ASSERT_EQ(i < c.Length ? uint8_t(i + 1) : 0, t->getPixels(0)[i]) << c.What << ", byte " << i;
    // The borrowed block must still be the caller's after the next set-up.
    t->setPointer(nullptr, 0, false, false);
    t->generate();
    EXPECT_TRUE(isPlaceholder(*t)) << c.What;
  }
}

TEST(TextureMem, AnImageFileInMemoryOrAPlaceholderForWhatTheReadersRefuse) {
  std::vector<uint8_t> file = readTestData("src_raw32_tl.tga"), rgba = readTestData("src_raw32_tl.tga.rgba");
  ASSERT_FALSE(file.empty());
  QXMISC::CStrongPtr<CTextureMem> t = new CTextureMem;
  // The vector keeps ownership, hence false for deleteData. It is declared before the texture and
  // so outlives it.
  t->setPointer(file.data(), uint32_t(file.size()), false, true);
  t->generate();
  EXPECT_EQ(16u, t->getWidth(0));
  EXPECT_EQ(8u, t->getHeight(0));
  EXPECT_EQ(rgba, t->getPixels(0));

  CaptureOn warnings(QXMISC::WarningLog);
  const std::vector<std::vector<uint8_t>> refused = {
      {1, 2, 3, 4, 5, 6, 7},                                   // neither DDS nor TGA
      std::vector<uint8_t>(file.begin(), file.begin() + 30),  // TGA cut short
  };
  for (const std::vector<uint8_t>& bad : refused) {
    // Emptied for each block, so that a warning found below belongs to this one.
    warnings.Cap.clear();
    // The texture will release this block with delete[], so it needs its own new[] allocation; a
    // vector's storage could not be handed over.
    uint8_t* copy = new uint8_t[bad.size()];
    std::memcpy(copy, bad.data(), bad.size());
    t->setPointer(copy, uint32_t(bad.size()), true, true);
    t->generate();
    EXPECT_TRUE(isPlaceholder(*t)) << bad.size() << " bytes";
    EXPECT_NE(std::string::npos, warnings.Cap.all().find("CTextureMem: ")) << bad.size() << " bytes";
  }
}

TEST(TextureMem, ANewBlockAfterGenerationIsGeneratedAgain) {
  QXMISC::CStrongPtr<CTextureMem> t = new CTextureMem;
  t->setReleasable(false);
  uint8_t a[4] = {10, 20, 30, 40}, b[4] = {50, 60, 70, 80};
  t->setPointer(a, 4, false, false, 1, 1, CBitmap::RGBA);
  t->generate();
  // Stands in for a finished upload, so that the next check proves the second setPointer() set the
  // flag again.
  t->_Modified = false;
  t->setPointer(b, 4, false, false, 1, 1, CBitmap::RGBA);
  EXPECT_TRUE(t->_Modified);
  t->generate();
  EXPECT_EQ(std::vector<uint8_t>(b, b + 4), t->getPixels(0));
}

TEST(TextureMem, SharingNeedsAShareNameAndAsksForItOtherwise) {
  QXMISC::CStrongPtr<CTextureMem> t = new CTextureMem;
  CaptureOn asserts(QXMISC::AssertLog);
  // The call both returns an empty name and logs one assertion, whose text is the failed
  // condition.
  EXPECT_EQ("", t->getShareName());
  // A fatal check, because the next line indexes the captured lines.
  ASSERT_EQ(1u, asserts.Cap.Lines.size());
  EXPECT_EQ("\"!_ShareName.empty()\" \n", asserts.Cap.Lines[0]);
  t->setShareName("lightmap_07");
  EXPECT_TRUE(t->supportsSharing());
  EXPECT_EQ("lightmap_07", t->getShareName());
  t->setAllowDegradation(true);
  EXPECT_TRUE(t->allowDegradation());
  EXPECT_EQ("CTextureMem", t->getClassName());
  QXMISC::CMemStream out;
  t->serialize(out);
  // Still only two lines: asking for the share name once it was set added none, and serialize()
  // added the second.
  ASSERT_EQ(2u, asserts.Cap.Lines.size());
  EXPECT_EQ(0u, asserts.Cap.Lines[1].find("STOP"));
}

}  // namespace
}  // namespace QX3D
