// The defaults the sound interfaces keep themselves: the source's buffer and
// user value, the default time, the reserved buffer operations, and the
// exception kinds with their texts; the fixed slot of every operation, and of
// the DirectSound classes' own additions behind them.
#include <gtest/gtest.h>

#include "sound/dsound/buffer_dsound.h"
#include "sound/dsound/listener_dsound.h"
#include "sound/dsound/sound_driver_dsound.h"
#include "sound/dsound/source_dsound.h"
#include "sound/dsound/test_slot_table.h"

using namespace QXSOUND;

namespace {

// The smallest concrete source: every pure operation does nothing.
class CBareSource : public ISource {
 public:
  // Only the pure operations are overridden. The setBuffer, getBuffer, setUserValue, getTime and
  // setAlpha calls below therefore run the bodies in ISource, which are what is tested.
  void setLooping(bool) override {}
  bool getLooping() const override { return false; }
  void play() override {}
  void stop() override {}
  void pause() override {}
  bool isPlaying() const override { return false; }
  bool isStopped() const override { return true; }
  bool update() override { return false; }
  void setPos(const CVector3f&) override {}
  CVector3f getPos() const override { return CVector3f(); }
  void setVelocity(const CVector3f&) override {}
  CVector3f getVelocity() const override { return CVector3f(); }
  void setDirection(const CVector3f&) override {}
  CVector3f getDirection() const override { return CVector3f(); }
  void setGain(float) override {}
  float getGain() const override { return 1; }
  void setPitch(float) override {}
  float getPitch() const override { return 1; }
  void setSourceRelativeMode(bool) override {}
  bool getSourceRelativeMode() const override { return false; }
  void setMinMaxDistances(float, float) override {}
  // Leaves the caller's variables as they were, so they must be initialised before the call.
  void getMinMaxDistances(float&, float&) const override {}
  void setCone(float, float, float) override {}
  void getCone(float&, float&, float&) const override {}
  void setEAXProperty(uint32_t, void*, uint32_t) override {}
};

// The reserved operations are left to IBuffer, so calling them on this class reaches the base's
// own behaviour.
class CBareBuffer : public IBuffer {
 public:
  void setFormat(TSampleFormat, uint32_t) override {}
  bool fillBuffer(void*, uint32_t) override { return false; }
  uint32_t getSize() const override { return 0; }
  float getDuration() const override { return 0; }
  bool isStereo() const override { return false; }
  void getFormat(TSampleFormat&, uint32_t&) const override {}
  bool checkCapability() const override { return false; }
  // Returns a reference, so the string has to be a member that lives as long as the buffer.
  const std::string& getName() const override { return _Name; }
  std::string _Name;
};

TEST(SoundInterface, SourceBaseKeepsBufferAndUserValue) {
  CBareSource s;
  EXPECT_EQ(s.getBuffer(), nullptr);
  EXPECT_EQ(s.getUserValue(), 0u);
  EXPECT_EQ(s.getTime(), 0u);
  // Declared after the source and so destroyed first. That is harmless because the base destructor
  // only clears its pointer and never follows it.
  CBareBuffer b;
  s.setBuffer(&b);
  s.setUserValue(0xCAFE);
  // Calls through the interface, as the engine does, so that the virtual functions are reached by
  // their slots.
  ISource& i = s;
  EXPECT_EQ(i.getBuffer(), &b);
  EXPECT_EQ(s.getUserValue(), 0xCAFEu);
  i.setAlpha(0.5);  // ignored by default
}

TEST(SoundInterface, ReservedBufferOperationsAreNotSupported) {
  CBareBuffer b;
  IBuffer& i = b;
  for (int op = 0; op < 2; ++op) {
    try {
      // Operation 0 is A and 1 is B. Both must throw, and catching the base class is enough
      // because ESoundDriverNotSupp derives from it.
      op ? i.reservedOperationB() : i.reservedOperationA();
      ADD_FAILURE() << "no exception from operation " << op;
    } catch (const ESoundDriver& e) {
      EXPECT_STREQ(e.what(), "Operation not supported by sound driver");
    }
  }
}

TEST(SoundInterface, ExceptionKindsCarryTheirTexts) {
  struct {
    // Bound to a temporary in each row. Brace initialisation of the array extends those
    // temporaries to the array's lifetime, and holding a reference keeps the derived type that a
    // copy would slice off.
    const QXMISC::Exception& E;
    const char* Text;
  } cases[] = {
      {ESoundDriver("Corrupt driver"), "Corrupt driver"},
      {ESoundDriverNotSupp(), "Operation not supported by sound driver"},
      {ESoundDriverGenBuf(), "Unable to generate sound buffers"},
      {ESoundDriverGenSrc(), "Unable to generate sound sources"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(c.E.what(), c.Text);
    // The pointer form of dynamic_cast yields null for a wrong type instead of throwing, so a
    // mismatch is reported as an ordinary test failure.
    EXPECT_NE(dynamic_cast<const ESoundDriver*>(&c.E), nullptr);
  }
}

// The helper holds the checks for the interface headers. A reordered virtual function still
// compiles, but code built against the old order would call the wrong one.
TEST(SoundInterface, EveryOperationSitsInItsFixedSlot) { QXSOUNDTEST::slotsOfTheHeaders(); }

// The operations each DirectSound class adds come after its interface's
// destructor.
TEST(SoundInterface, DirectSoundAdditionsFollowTheInterfaces) {
  using QXSOUNDTEST::slotOf;
  // Overrides reuse the slots they inherit; only new virtual functions are appended, in the order
  // of their declaration. Here the last inherited slot is RemoveSource, so init comes directly
  // behind it.
  EXPECT_EQ(slotOf(&CSoundDriverDSound::init), QXSOUNDTEST::Slot::RemoveSource + 1);
  // The source header numbers its destructor 30, which puts isPaused at 31 and updateStream at 32.
  // Swapping their declarations would break both lines.
  EXPECT_EQ(slotOf(&CSourceDSound::isPaused), QXSOUNDTEST::Slot::SourceDeleting + 1);
  EXPECT_EQ(slotOf(&CSourceDSound::updateStream), QXSOUNDTEST::Slot::SourceDeleting + 2);
  EXPECT_EQ(slotOf(&CBufferDSound::readWaveFile), QXSOUNDTEST::Slot::BufferDeleting + 1);
  EXPECT_EQ(slotOf(&CBufferDSound::getData), QXSOUNDTEST::Slot::BufferDeleting + 2);
  // By the same count the listener's destructor is slot 12 and getRolloffFactor is 13. A new
  // virtual function added to IListener would move it.
  EXPECT_EQ(slotOf(&CListenerDSound::getRolloffFactor), QXSOUNDTEST::Slot::ListenerDeleting + 1);
}

}  // namespace
