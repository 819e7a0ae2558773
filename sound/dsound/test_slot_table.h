// Test support: the fixed virtual-table order of the four sound interfaces,
// as the engine calls them.
//
// The order is written here as numbers, independently of the headers the
// libraries are built from: slotsOfTheHeaders() checks each declaration's
// slot against it, and checkSlotsThroughLibrary() calls every operation of a
// loaded library's objects through its numbered slot (not through the
// headers) and checks that the operation named there answered.
//
// Slots count table entries of this ABI (Itanium, 32-bit): a virtual
// destructor takes two entries.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "sound/dsound/sound_driver.h"

namespace QXSOUNDTEST {

// Slot of a virtual member of its class's table (a pointer to a virtual
// member holds 1 + the byte offset of its slot).
template <class F>
int slotOf(F member) {
  // In this ABI a member pointer is two words: the function part, then the adjustment added to the
  // object pointer before the call. The struct mirrors that layout so the first word can be read
  // as a plain number.
  struct {
    uintptr_t Ptr;
    ptrdiff_t Adj;
  } raw;
  // An ABI whose member pointers have another size stops the build here, before the copy below
  // could read past the member or misread it.
  static_assert(sizeof(member) == sizeof(raw), "unexpected member pointer size");
  // The language has no cast from a member pointer to an integer, so the bytes are copied.
  std::memcpy(&raw, &member, sizeof raw);
  // Taking off the 1 leaves the byte offset, and dividing by the entry size gives the slot: with
  // 4-byte pointers the fourth virtual member holds 13, and (13 - 1) / 4 = 3. This holds for
  // virtual members only; a non-virtual one carries a code address here and would give a
  // meaningless number.
  return int((raw.Ptr - 1) / sizeof(void*));
}

// The member of type F that sits at `slot`: calling it calls whatever the
// object's table holds there, with F's arguments.
template <class F>
F memberAt(int slot) {
  // The reverse of slotOf: slot 3 with 4-byte pointers becomes 1 + 3 * 4 = 13, which a call
  // through the member pointer takes as "look in the object's table at byte 12".
  struct {
    uintptr_t Ptr;
    // An adjustment of 0 passes the object pointer on unchanged, so the table used is the one of
    // the interface the pointer is typed as.
    ptrdiff_t Adj;
  } raw = {1 + uintptr_t(slot) * sizeof(void*), 0};
  // F is the caller's claim about the function in that slot and nothing here can check it. Return
  // type, arguments and constness have to be written to match the real operation, or the call
  // passes its arguments wrongly.
  F member;
  static_assert(sizeof(member) == sizeof(raw), "unexpected member pointer size");
  std::memcpy(&member, &raw, sizeof raw);
  return member;
}

// The order, by slot.
namespace Slot {
// The values run on from 0, so WriteProfile is 6. Slot 7 is left out because it is the first of
// the destructor's two entries; DriverDeleting, 8, is the second, which also frees the object.
// Inserting a name in the middle shifts all those after it up to the next explicit number.
enum TDriver { CreateBuffer = 0, CreateListener, GetMaxSources, CreateSource, LoadWaveFile, Commit3DSettings,
               WriteProfile, DriverDeleting = 8, RemoveBuffer, RemoveSource };
// SetAlpha ends the run at 29, the destructor pair takes 30 and 31. There is no entry for
// getUserValue, which is therefore called by name in the check below.
enum TSource { SetBuffer = 0, GetBuffer, SetUserValue, SetLooping, GetLooping, Play, Stop, Pause, IsPlaying,
               IsStopped, Update, GetTime, SetPos, GetPos, SetVelocity, GetVelocity, SetDirection, GetDirection,
               SetGain, GetGain, SetPitch, GetPitch, SetSourceRelativeMode, GetSourceRelativeMode,
               SetMinMaxDistances, GetMinMaxDistances, SetCone, GetCone, SetSourceEAXProperty, SetAlpha,
               SourceDeleting = 31 };
// GetName is 9, so the destructor pair takes 10 and 11.
enum TBuffer { SetFormat = 0, FillBuffer, GetSize, GetDuration, IsStereo, GetFormat, CheckCapability,
               ReservedOperationA, ReservedOperationB, GetName, BufferDeleting = 11 };
// These enums are unscoped and share one namespace, so names that sources also use, such as SetPos
// or SetGain, need the Listener prefix here. ListenerSetEAXProperty is 11, the destructor pair 12
// and 13.
enum TListener { ListenerSetPos = 0, ListenerGetPos, ListenerSetVelocity, ListenerGetVelocity, SetOrientation,
                 GetOrientation, ListenerSetGain, ListenerGetGain, SetDopplerFactor, SetRolloffFactor,
                 SetEnvironment, ListenerSetEAXProperty, ListenerDeleting = 13 };
}  // namespace Slot

// Each declaration of the headers against the numbered order.
inline void slotsOfTheHeaders() {
  using namespace QXSOUND;
  // A new interface operation needs both a number in Slot and a row here. The destructors have no
  // row because the address of a destructor cannot be taken; their slots are exercised only by the
  // deletions at the end of checkSlotsThroughLibrary().
  struct {
    const char* Name;
    int Header, Fixed;
  } rows[] = {
      {"ISoundDriver::createBuffer", slotOf(&ISoundDriver::createBuffer), Slot::CreateBuffer},
      {"ISoundDriver::createListener", slotOf(&ISoundDriver::createListener), Slot::CreateListener},
      {"ISoundDriver::getMaxSources", slotOf(&ISoundDriver::getMaxSources), Slot::GetMaxSources},
      {"ISoundDriver::createSource", slotOf(&ISoundDriver::createSource), Slot::CreateSource},
      {"ISoundDriver::loadWaveFile", slotOf(&ISoundDriver::loadWaveFile), Slot::LoadWaveFile},
      {"ISoundDriver::commit3DSettings", slotOf(&ISoundDriver::commit3DSettings), Slot::Commit3DSettings},
      {"ISoundDriver::writeProfile", slotOf(&ISoundDriver::writeProfile), Slot::WriteProfile},
      {"ISoundDriver::removeBuffer", slotOf(&ISoundDriver::removeBuffer), Slot::RemoveBuffer},
      {"ISoundDriver::removeSource", slotOf(&ISoundDriver::removeSource), Slot::RemoveSource},
      {"ISource::setBuffer", slotOf(&ISource::setBuffer), Slot::SetBuffer},
      {"ISource::getBuffer", slotOf(&ISource::getBuffer), Slot::GetBuffer},
      {"ISource::setUserValue", slotOf(&ISource::setUserValue), Slot::SetUserValue},
      {"ISource::setLooping", slotOf(&ISource::setLooping), Slot::SetLooping},
      {"ISource::getLooping", slotOf(&ISource::getLooping), Slot::GetLooping},
      {"ISource::play", slotOf(&ISource::play), Slot::Play},
      {"ISource::stop", slotOf(&ISource::stop), Slot::Stop},
      {"ISource::pause", slotOf(&ISource::pause), Slot::Pause},
      {"ISource::isPlaying", slotOf(&ISource::isPlaying), Slot::IsPlaying},
      {"ISource::isStopped", slotOf(&ISource::isStopped), Slot::IsStopped},
      {"ISource::update", slotOf(&ISource::update), Slot::Update},
      {"ISource::getTime", slotOf(&ISource::getTime), Slot::GetTime},
      {"ISource::setPos", slotOf(&ISource::setPos), Slot::SetPos},
      {"ISource::getPos", slotOf(&ISource::getPos), Slot::GetPos},
      {"ISource::setVelocity", slotOf(&ISource::setVelocity), Slot::SetVelocity},
      {"ISource::getVelocity", slotOf(&ISource::getVelocity), Slot::GetVelocity},
      {"ISource::setDirection", slotOf(&ISource::setDirection), Slot::SetDirection},
      {"ISource::getDirection", slotOf(&ISource::getDirection), Slot::GetDirection},
      {"ISource::setGain", slotOf(&ISource::setGain), Slot::SetGain},
      {"ISource::getGain", slotOf(&ISource::getGain), Slot::GetGain},
      {"ISource::setPitch", slotOf(&ISource::setPitch), Slot::SetPitch},
      {"ISource::getPitch", slotOf(&ISource::getPitch), Slot::GetPitch},
      {"ISource::setSourceRelativeMode", slotOf(&ISource::setSourceRelativeMode), Slot::SetSourceRelativeMode},
      {"ISource::getSourceRelativeMode", slotOf(&ISource::getSourceRelativeMode), Slot::GetSourceRelativeMode},
      {"ISource::setMinMaxDistances", slotOf(&ISource::setMinMaxDistances), Slot::SetMinMaxDistances},
      {"ISource::getMinMaxDistances", slotOf(&ISource::getMinMaxDistances), Slot::GetMinMaxDistances},
      {"ISource::setCone", slotOf(&ISource::setCone), Slot::SetCone},
      {"ISource::getCone", slotOf(&ISource::getCone), Slot::GetCone},
      {"ISource::setEAXProperty", slotOf(&ISource::setEAXProperty), Slot::SetSourceEAXProperty},
      {"ISource::setAlpha", slotOf(&ISource::setAlpha), Slot::SetAlpha},
      {"IBuffer::setFormat", slotOf(&IBuffer::setFormat), Slot::SetFormat},
      {"IBuffer::fillBuffer", slotOf(&IBuffer::fillBuffer), Slot::FillBuffer},
      {"IBuffer::getSize", slotOf(&IBuffer::getSize), Slot::GetSize},
      {"IBuffer::getDuration", slotOf(&IBuffer::getDuration), Slot::GetDuration},
      {"IBuffer::isStereo", slotOf(&IBuffer::isStereo), Slot::IsStereo},
      {"IBuffer::getFormat", slotOf(&IBuffer::getFormat), Slot::GetFormat},
      {"IBuffer::checkCapability", slotOf(&IBuffer::checkCapability), Slot::CheckCapability},
      {"IBuffer::reservedOperationA", slotOf(&IBuffer::reservedOperationA), Slot::ReservedOperationA},
      {"IBuffer::reservedOperationB", slotOf(&IBuffer::reservedOperationB), Slot::ReservedOperationB},
      {"IBuffer::getName", slotOf(&IBuffer::getName), Slot::GetName},
      {"IListener::setPos", slotOf(&IListener::setPos), Slot::ListenerSetPos},
      {"IListener::getPos", slotOf(&IListener::getPos), Slot::ListenerGetPos},
      {"IListener::setVelocity", slotOf(&IListener::setVelocity), Slot::ListenerSetVelocity},
      {"IListener::getVelocity", slotOf(&IListener::getVelocity), Slot::ListenerGetVelocity},
      {"IListener::setOrientation", slotOf(&IListener::setOrientation), Slot::SetOrientation},
      {"IListener::getOrientation", slotOf(&IListener::getOrientation), Slot::GetOrientation},
      {"IListener::setGain", slotOf(&IListener::setGain), Slot::ListenerSetGain},
      {"IListener::getGain", slotOf(&IListener::getGain), Slot::ListenerGetGain},
      {"IListener::setDopplerFactor", slotOf(&IListener::setDopplerFactor), Slot::SetDopplerFactor},
      {"IListener::setRolloffFactor", slotOf(&IListener::setRolloffFactor), Slot::SetRolloffFactor},
      {"IListener::setEnvironment", slotOf(&IListener::setEnvironment), Slot::SetEnvironment},
      {"IListener::setEAXProperty", slotOf(&IListener::setEAXProperty), Slot::ListenerSetEAXProperty},
  };
  // EXPECT lets the loop go on after a mismatch, so one run lists every shifted operation by name.
  // A method inserted early in an interface shows up as a block of rows that are all off by one.
  for (const auto& r : rows) EXPECT_EQ(r.Header, r.Fixed) << r.Name;
}

// What differs between the two libraries' answers.
struct CLibraryAnswers {
  bool TimeAdvances;          // getTime > 0 once playing (DirectSound)
  // Must not be null: its first character is read to choose between the two checks.
  const char* ProfileHas;     // a part of what writeProfile writes ("": it writes nothing)
  // Also decides the size and duration expected of the buffer after the upload.
  bool FillsRawSamples;       // fillBuffer uploads (OpenAL)
  bool RemovedBufferIsGone;   // removeBuffer deletes the buffer's data (OpenAL)
  // Whether the driver still knows the playing source (removeSource undoes it).
  bool (*KnowsPlayingSource)(QXSOUND::ISoundDriver& d, QXSOUND::ISource& s);
};

// Calls every operation of `driver`'s objects through its numbered slot, and
// deletes them all, the driver last, through their destructors' slots.
// `wave` is a 16-bit mono 22050 Hz file named `waveName`.
inline void checkSlotsThroughLibrary(QXSOUND::ISoundDriver* driver, const std::string& wave,
                                     const std::string& waveName, const CLibraryAnswers& expect) {
  using namespace QXSOUND;
  // memberAt needs the full member pointer type at each call, so short names keep the signatures
  // readable.
  typedef ISoundDriver D;
  typedef ISource S;
  typedef IBuffer B;
  typedef IListener L;
  // The object behind d is destroyed by the last call of this function, so the caller must neither
  // use nor delete the driver afterwards.
  D& d = *driver;
  // Run after each batch of setters and before the values are read back.
  auto commit = [&] { (d.*memberAt<void (D::*)()>(Slot::Commit3DSettings))(); };

  EXPECT_EQ((d.*memberAt<uint32_t (D::*)()>(Slot::GetMaxSources))(), 32u);
  L* l = (d.*memberAt<L* (D::*)()>(Slot::CreateListener))();
  // ASSERT leaves the function on failure, since every later call reads the table through this
  // pointer.
  ASSERT_NE(l, nullptr);
  B* b = (d.*memberAt<B* (D::*)()>(Slot::CreateBuffer))();
  ASSERT_NE(b, nullptr);
  // This buffer is the one the source plays later, and its name is checked against waveName
  // further down.
  EXPECT_TRUE((d.*memberAt<bool (D::*)(B*, const char*)>(Slot::LoadWaveFile))(b, wave.c_str()));
  S* s = (d.*memberAt<S* (D::*)()>(Slot::CreateSource))();
  ASSERT_NE(s, nullptr);
  std::ostringstream profile;
  (d.*memberAt<void (D::*)(std::ostream&)>(Slot::WriteProfile))(profile);
  // An empty ProfileHas asks for the stricter check, that nothing at all was written; otherwise
  // the given part may stand anywhere in the output.
  if (*expect.ProfileHas)
    EXPECT_NE(profile.str().find(expect.ProfileHas), std::string::npos) << profile.str();
  else
    EXPECT_EQ(profile.str(), "");

  // The listener.
  const CVector3f pos(1, 2, 3), vel(4, 5, 6), front(0, 1, 0), up(0, 0, 1);
  (l->*memberAt<void (L::*)(const CVector3f&)>(Slot::ListenerSetPos))(pos);
  (l->*memberAt<void (L::*)(const CVector3f&)>(Slot::ListenerSetVelocity))(vel);
  (l->*memberAt<void (L::*)(const CVector3f&, const CVector3f&)>(Slot::SetOrientation))(front, up);
  (l->*memberAt<void (L::*)(float)>(Slot::ListenerSetGain))(0.5f);
  (l->*memberAt<void (L::*)(float)>(Slot::SetDopplerFactor))(1.0f);
  (l->*memberAt<void (L::*)(float)>(Slot::SetRolloffFactor))(1.0f);
  (l->*memberAt<void (L::*)(uint32_t, float)>(Slot::SetEnvironment))(0, 7.5f);
  (l->*memberAt<void (L::*)(uint32_t, void*, uint32_t)>(Slot::ListenerSetEAXProperty))(1, nullptr, 0);
  commit();
  // Exact comparison works because the components are small whole numbers, which a float holds
  // without rounding.
  EXPECT_EQ((l->*memberAt<CVector3f (L::*)() const>(Slot::ListenerGetPos))(), pos);
  EXPECT_EQ((l->*memberAt<CVector3f (L::*)() const>(Slot::ListenerGetVelocity))(), vel);
  CVector3f f, u;
  (l->*memberAt<void (L::*)(CVector3f&, CVector3f&) const>(Slot::GetOrientation))(f, u);
  EXPECT_EQ(f, front);
  EXPECT_EQ(u, up);
  // The tolerance leaves room for a library that keeps the gain in another unit and converts it
  // back.
  EXPECT_NEAR((l->*memberAt<float (L::*)() const>(Slot::ListenerGetGain))(), 0.5f, 0.01f);
  (l->*memberAt<void (L::*)(float)>(Slot::ListenerSetGain))(1.0f);

  // A buffer of its own format.
  B* raw = d.createBuffer();
  (raw->*memberAt<void (B::*)(TSampleFormat, uint32_t)>(Slot::SetFormat))(Stereo16, 44100);
  // Both start with values other than those set above, so a slot that writes nothing is caught.
  TSampleFormat format = Mono8;
  uint32_t freq = 0;
  (raw->*memberAt<void (B::*)(TSampleFormat&, uint32_t&) const>(Slot::GetFormat))(format, freq);
  EXPECT_EQ(format, Stereo16);
  EXPECT_EQ(freq, 44100u);
  EXPECT_TRUE((raw->*memberAt<bool (B::*)() const>(Slot::IsStereo))());
  // 441 stereo frames of 2 * 2 bytes make 1764 bytes, which at 44100 Hz last 10 ms; hence the 10.0
  // expected as duration below.
  std::string samples(441 * 4, '\0');
  // Where raw samples are not taken, the call has to answer false, and the buffer then still
  // reports size and duration 0.
  EXPECT_EQ((raw->*memberAt<bool (B::*)(void*, uint32_t)>(Slot::FillBuffer))(&samples[0], uint32_t(samples.size())),
            expect.FillsRawSamples);
  EXPECT_EQ((raw->*memberAt<uint32_t (B::*)() const>(Slot::GetSize))(), expect.FillsRawSamples ? 441u * 4 : 0u);
  EXPECT_NEAR((raw->*memberAt<float (B::*)() const>(Slot::GetDuration))(), expect.FillsRawSamples ? 10.0f : 0.0f,
              0.01f);
  EXPECT_FALSE((raw->*memberAt<bool (B::*)() const>(Slot::CheckCapability))());
  // Both reserved operations throw the same type, so it is slotsOfTheHeaders() that tells A from
  // B.
  EXPECT_THROW((raw->*memberAt<void (B::*)()>(Slot::ReservedOperationA))(), ESoundDriverNotSupp);
  EXPECT_THROW((raw->*memberAt<void (B::*)()>(Slot::ReservedOperationB))(), ESoundDriverNotSupp);
  // Asked of b and not of raw, because only b was loaded from a file.
  EXPECT_EQ((b->*memberAt<const std::string& (B::*)() const>(Slot::GetName))(), waveName);
  (raw->*memberAt<void (B::*)()>(Slot::BufferDeleting))();

  // The source.
  (s->*memberAt<void (S::*)(B*)>(Slot::SetBuffer))(b);
  (s->*memberAt<void (S::*)(uint32_t)>(Slot::SetUserValue))(42);
  // Read by name, as the numbered order has no slot for it.
  EXPECT_EQ(s->getUserValue(), 42u);
  (s->*memberAt<void (S::*)(bool)>(Slot::SetLooping))(true);
  EXPECT_TRUE((s->*memberAt<bool (S::*)() const>(Slot::GetLooping))());
  (s->*memberAt<void (S::*)(const CVector3f&)>(Slot::SetPos))(pos);
  (s->*memberAt<void (S::*)(const CVector3f&)>(Slot::SetVelocity))(vel);
  (s->*memberAt<void (S::*)(const CVector3f&)>(Slot::SetDirection))(front);
  (s->*memberAt<void (S::*)(float)>(Slot::SetGain))(0.25f);
  (s->*memberAt<void (S::*)(bool)>(Slot::SetSourceRelativeMode))(true);
  (s->*memberAt<void (S::*)(float, float)>(Slot::SetMinMaxDistances))(2.0f, 20.0f);
  (s->*memberAt<void (S::*)(float, float, float)>(Slot::SetCone))(1.0f, 2.0f, 0.5f);
  (s->*memberAt<void (S::*)(uint32_t, void*, uint32_t)>(Slot::SetSourceEAXProperty))(1, nullptr, 0);
  (s->*memberAt<void (S::*)(double)>(Slot::SetAlpha))(0.5);
  (s->*memberAt<void (S::*)()>(Slot::Play))();
  (s->*memberAt<void (S::*)(float)>(Slot::SetPitch))(0.5f);
  // The pitch was set after play, so it reaches a source that is already running.
  commit();
  EXPECT_EQ((s->*memberAt<B* (S::*)()>(Slot::GetBuffer))(), b);
  // Looping was switched on before play, so even a very short file cannot run out before this
  // check.
  EXPECT_TRUE((s->*memberAt<bool (S::*)() const>(Slot::IsPlaying))());
  EXPECT_EQ((s->*memberAt<CVector3f (S::*)() const>(Slot::GetPos))(), pos);
  EXPECT_EQ((s->*memberAt<CVector3f (S::*)() const>(Slot::GetVelocity))(), vel);
  EXPECT_EQ((s->*memberAt<CVector3f (S::*)() const>(Slot::GetDirection))(), front);
  EXPECT_FLOAT_EQ((s->*memberAt<float (S::*)() const>(Slot::GetGain))(), 0.25f);
  EXPECT_NEAR((s->*memberAt<float (S::*)() const>(Slot::GetPitch))(), 0.5f, 0.001f);
  EXPECT_TRUE((s->*memberAt<bool (S::*)() const>(Slot::GetSourceRelativeMode))());
  // Zeros differ from all five expected values, so an output left unwritten fails.
  float mn = 0, mx = 0, in = 0, out = 0, outGain = 0;
  (s->*memberAt<void (S::*)(float&, float&) const>(Slot::GetMinMaxDistances))(mn, mx);
  EXPECT_EQ(mn, 2.0f);
  EXPECT_EQ(mx, 20.0f);
  (s->*memberAt<void (S::*)(float&, float&, float&) const>(Slot::GetCone))(in, out, outGain);
  // One degree is about 0.0175 radians, so 0.02 covers rounding either way: 1 radian is 57.3
  // degrees, and 57 degrees read back as 0.995.
  EXPECT_NEAR(in, 1.0f, 0.02f);  // whole degrees on DirectSound
  EXPECT_NEAR(out, 2.0f, 0.02f);
  EXPECT_NEAR(outGain, 0.5f, 0.01f);
  // Called for both libraries, but the answer is only checked where time does not advance;
  // elsewhere either result is accepted.
  bool updated = (s->*memberAt<bool (S::*)()>(Slot::Update))();
  if (!expect.TimeAdvances) {
    EXPECT_FALSE(updated);
  }
  uint32_t time = (s->*memberAt<uint32_t (S::*)()>(Slot::GetTime))();
  // The time is compared with zero only, since its exact value depends on how fast the run gets
  // here.
  if (expect.TimeAdvances) {
    EXPECT_GT(time, 0u);
  } else {
    EXPECT_EQ(time, 0u);
  }
  (s->*memberAt<void (S::*)()>(Slot::Pause))();
  // A paused source is neither playing nor stopped; only the stop below makes isStopped true.
  EXPECT_FALSE((s->*memberAt<bool (S::*)() const>(Slot::IsPlaying))());
  EXPECT_FALSE((s->*memberAt<bool (S::*)() const>(Slot::IsStopped))());
  (s->*memberAt<void (S::*)()>(Slot::Stop))();
  EXPECT_TRUE((s->*memberAt<bool (S::*)() const>(Slot::IsStopped))());

  // What the objects' destructors call, called by hand (the destructors then
  // find nothing left to remove).
  s->play();
  // The source was started again just above, because the question is about a playing source. How
  // to ask it differs by library, so the caller supplies the function.
  EXPECT_TRUE(expect.KnowsPlayingSource(d, *s));
  (d.*memberAt<void (D::*)(S*)>(Slot::RemoveSource))(s);
  EXPECT_FALSE(expect.KnowsPlayingSource(d, *s));
  // The source lets go of the buffer first, so it no longer refers to b when the driver removes
  // it.
  s->setBuffer(nullptr);
  (d.*memberAt<void (D::*)(B*)>(Slot::RemoveBuffer))(b);
  // Loading again serves as the probe: it must fail when removal deleted the buffer's data and
  // succeed when it did not, so the two values have to differ.
  EXPECT_NE(d.loadWaveFile(b, wave.c_str()), expect.RemovedBufferIsGone);

  // The deleting destructors, the objects' last slots.
  (s->*memberAt<void (S::*)()>(Slot::SourceDeleting))();
  (b->*memberAt<void (B::*)()>(Slot::BufferDeleting))();
  (l->*memberAt<void (L::*)()>(Slot::ListenerDeleting))();
  (d.*memberAt<void (D::*)()>(Slot::DriverDeleting))();
}

}  // namespace QXSOUNDTEST
