// The recording analysis the capture tests judge by: a silence the sound
// server put in place of samples that came too late is cut out, and the jump
// it leaves is not taken for a click, while a click of the player's own is.
#include "sound/dsound/test_audio.h"

#include <gtest/gtest.h>

using namespace QXSOUNDTEST;

namespace {

// 441 Hz at 0.35 peak, `lost` samples from `at` replaced by silence, and a
// sign flip (a click) from `click` on when not 0.
CSamples recording(size_t at, size_t lost, size_t click) {
  CSamples s;
  for (size_t i = 0; i < 24000; ++i) {
    float v = float(0.35 * std::sin(2 * Pi * 441.0 * double(i) / CCapture::Rate));
    if (click && i >= click) v = -v;
    s.push_back(i >= at && i < at + lost ? 0.0f : v);
  }
  return s;
}

TEST(Dropouts, TheServersJumpIsNoClickAndThePlayersClickStays) {
  const double sineStep = 2 * Pi * 441.0 / CCapture::Rate * 0.35;
  struct Case {
    const char* What;
    size_t At, Lost, Click;
    bool Clicks;
  } cases[] = {
      {"silence in place of 240 samples", 10027, 240, 0, false},
      {"silence in place of 480 samples", 5000, 480, 0, false},
      {"a click of the player's own", 5000, 480, 15000, true},
  };
  for (const Case& c : cases) {
    CSamples s = recording(c.At, c.Lost, c.Click);
    std::vector<size_t> joins;
    EXPECT_EQ(spliceDropouts(s, &joins), 1u) << c.What;
    ASSERT_EQ(joins.size(), 1u) << c.What;
    EXPECT_EQ(joins[0], c.At) << c.What;
    EXPECT_EQ(s.size(), 24000 - c.Lost) << c.What;
    EXPECT_EQ(maxStep(s, 0, s.size(), joins) > 1.5 * sineStep, c.Clicks) << c.What;
  }
}

}  // namespace
