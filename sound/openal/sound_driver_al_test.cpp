// CSoundDriverAL in this process, over the real OpenAL: what init sets up and
// logs, EAX through the bridge's stand-in, the two name pools (batches,
// compaction, regeneration, exhaustion), the removal warnings, the rolloff
// factor and the singletons.
#include "sound/openal/sound_driver_al.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "sound/openal/buffer_al.h"
#include "sound/openal/eax_al.h"
#include "sound/openal/listener_al.h"
#include "sound/openal/source_al.h"
#include "sound/dsound/test_slot_table.h"
#include "sound/openal/test_support_al.h"

using namespace QXSOUND;
using namespace QXSOUNDTEST;

namespace {

// Drives the driver object directly in the test process, so that its pools, globals and log lines
// can be compared with what OpenAL itself reports. SetUp starts a driver for each test of the
// fixture; tests that watch the start or change its conditions destroy that one and call start
// again. Objects made by a test must go before the driver, whose pools hold their names; local
// smart pointers see to that, as they end before the fixture does. The pool tests run through a
// table of functions, which gives buffers and sources the same checks.
class DriverAL : public ::testing::Test {
 protected:
  // The new driver is constructed before reset deletes the old one, so a test that starts again
  // must empty Driver first, or two drivers exist at once.
  void start() {
    Driver.reset(new CSoundDriverAL);
    ASSERT_TRUE(Driver->init());
  }
  void SetUp() override { start(); }
  std::unique_ptr<CSoundDriverAL> Driver;
};

TEST_F(DriverAL, InitLogsTheImplementationAndSetsUpTheDevice) {
  // The driver from SetUp logged its lines before anything captured them, so it is replaced by one
  // started under the capture.
  Driver.reset();
  CCaptureLog info(QXMISC::InfoLog);
  start();
  std::string lib = std::string("Loading OpenAL lib: ") + alGetString(AL_VERSION) + ", " +
                    alGetString(AL_RENDERER) + ", " + alGetString(AL_VENDOR);
  EXPECT_TRUE(info.Cap.has(lib)) << lib;
  std::string ext = std::string("Listing extensions: ") + alGetString(AL_EXTENSIONS);
  bool listed = false;  // the log cuts long lines: a prefix of the list
  // The last character is left out of the comparison because a captured line ends in a newline
  // that the list lacks. The heading alone is 20 characters; asking for more than 40 keeps an
  // empty or very short list from passing as a prefix.
  for (const std::string& l : info.Cap.Lines)
    if (l.compare(0, 20, "Listing extensions: ") == 0 && l.size() > 40)
      listed = ext.compare(0, l.size() - 1, l, 0, l.size() - 1) == 0;
  EXPECT_TRUE(listed) << ext;
  EXPECT_TRUE(info.Cap.has("EAX not available"));
  EXPECT_EQ(EAXSet, nullptr);
  EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_INVERSE_DISTANCE_CLAMPED);
  EXPECT_EQ(Driver->bufferNames().getNames().size(), 8u);
  EXPECT_EQ(Driver->sourceNames().getNames().size(), 8u);
  for (ALuint n : Driver->sourceNames().getNames()) EXPECT_TRUE(alIsSource(n));
  EXPECT_EQ(Driver->getMaxSources(), 32u);
  EXPECT_EQ(CSoundDriverAL::instance(), Driver.get());

  // The end of the driver must unregister the singleton and leave no context current, or the next
  // test would start from stale state.
  Driver.reset();
  EXPECT_EQ(CSoundDriverAL::instance(), nullptr);
  EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

// The bridge claims "EAX" and records every EAXSet call in a file while
// QX_AL_EAX_STANDIN names it.
TEST_F(DriverAL, EAXSettingsReachEAXSetWhenTheExtensionExists) {
  Driver.reset();
  std::string record = capturePath() + ".eax.txt";
  DeleteFileA(record.c_str());
  // Must be set before start, because init looks for the extension only once.
  SetEnvironmentVariableA("QX_AL_EAX_STANDIN", record.c_str());
  CCaptureLog info(QXMISC::InfoLog);
  start();
  EXPECT_TRUE(info.Cap.has("Initializing EAX"));
  EXPECT_FALSE(info.Cap.has("EAX not available"));
  ASSERT_NE(EAXSet, nullptr);
  EXPECT_NE(EAXGet, nullptr);

  std::unique_ptr<IListener> listener(Driver->createListener());
  std::unique_ptr<ISource> source(Driver->createSource());
  listener->setEnvironment(3, 7.5f);
  uint32_t value = 0x11223344;
  listener->setEAXProperty(5, &value, 4);
  source->setEAXProperty(9, &value, 4);
  // Read while the source still exists; the expected lines need it after the source is gone.
  ALuint name = static_cast<CSourceAL*>(source.get())->sourceName();
  // Source and listener end before the driver they belong to, and the record is read only after
  // all three are gone.
  source.reset();
  listener.reset();
  Driver.reset();
  // Cleared so that drivers started by later tests find no EAX again.
  SetEnvironmentVariableA("QX_AL_EAX_STANDIN", nullptr);
  EXPECT_EQ(EAXSet, nullptr) << "cleared with the driver";

  const std::string L = "{0306A6A8-B224-11D2-99E5-0000E8D8C722}";
  const std::string B = "{0306A6A7-B224-11D2-99E5-0000E8D8C722}";
  // Each line holds the property set, the property, the source name (0 for the listener), the size
  // and the value's bytes in memory order. Little-endian, 0x11223344 reads 44332211, and 7.5f,
  // which is 0x40F00000, reads 0000F040.
  std::vector<std::string> expected = {
      "EAXSet " + L + " 2 0 4 00000000",   // init: room
      "EAXSet " + L + " 11 0 4 00000000",  // init: environment
      "EAXSet " + L + " 11 0 4 03000000",  // setEnvironment: environment...
      "EAXSet " + L + " 12 0 4 0000F040",  // ...and its size, 7.5f
      "EAXSet " + L + " 5 0 4 44332211",
      "EAXSet " + B + " 9 " + std::to_string(name) + " 4 44332211",
  };
  std::vector<std::string> lines;
  std::FILE* f = std::fopen(record.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char line[512];
  while (std::fgets(line, sizeof(line), f)) lines.push_back(std::string(line, std::strcspn(line, "\n")));
  std::fclose(f);
  EXPECT_EQ(lines, expected);
}

// The two pools behave alike; each case runs on both.
struct CPoolKind {
  const char* Name;
  // Objects travel as void*, made from the interface pointer. Each function that takes one must
  // cast back to that same interface before going on to the concrete class, since a void* carries
  // no type to adjust the address by.
  std::function<void*(CSoundDriverAL&)> Create;
  std::function<void(void*)> Destroy;
  std::function<ALuint(void*)> NameOf;
  std::function<const CNamePoolAL&(CSoundDriverAL&)> Pool;
  std::function<void(CSoundDriverAL&, void*)> Remove;
  // The warning without its newline, which the captured line does have.
  const char* NotFound;
};

std::vector<CPoolKind> poolKinds() {
  return {
      {"buffers", [](CSoundDriverAL& d) -> void* { return d.createBuffer(); },
       [](void* o) { delete static_cast<IBuffer*>(o); },
       [](void* o) { return static_cast<CBufferAL*>(static_cast<IBuffer*>(o))->bufferName(); },
       [](CSoundDriverAL& d) -> const CNamePoolAL& { return d.bufferNames(); },
       [](CSoundDriverAL& d, void* o) { d.removeBuffer(static_cast<IBuffer*>(o)); },
       "Deleting buffer: name not found"},
      {"sources", [](CSoundDriverAL& d) -> void* { return d.createSource(); },
       [](void* o) { delete static_cast<ISource*>(o); },
       [](void* o) { return static_cast<CSourceAL*>(static_cast<ISource*>(o))->sourceName(); },
       [](CSoundDriverAL& d) -> const CNamePoolAL& { return d.sourceNames(); },
       [](CSoundDriverAL& d, void* o) { d.removeSource(static_cast<ISource*>(o)); },
       "Deleting source: name not found"},
  };
}

TEST_F(DriverAL, TheNinthObjectGrowsThePoolByABatch) {
  for (const CPoolKind& k : poolKinds()) {
    SCOPED_TRACE(k.Name);
    // A copy, not a reference: the ninth creation changes the vector that getNames returns.
    std::vector<ALuint> initial = k.Pool(*Driver).getNames();
    std::vector<void*> objects;
    for (int i = 0; i < 8; ++i) objects.push_back(k.Create(*Driver));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(k.NameOf(objects[i]), initial[i]);
    EXPECT_EQ(k.Pool(*Driver).getNames().size(), 8u);
    // Eight names are in use, so this creation finds none free and none to reclaim. The pool goes
    // from 8 to 16 names, the old ones keep their places, and the object takes index 8, which
    // makes 9 used.
    objects.push_back(k.Create(*Driver));
    const std::vector<ALuint>& grown = k.Pool(*Driver).getNames();
    ASSERT_EQ(grown.size(), 16u);
    EXPECT_TRUE(std::equal(initial.begin(), initial.end(), grown.begin()));
    EXPECT_EQ(k.NameOf(objects[8]), grown[8]);
    EXPECT_EQ(k.Pool(*Driver).getUsed(), 9u);
    for (void* o : objects) k.Destroy(o);
  }
}

// Of eight objects, numbers 1, 4 and 6 are deleted, which leaves 0, 2, 3, 5 and 7. The next
// creation moves those five names to indexes 0 to 4, generates three new ones at 5 to 7 and hands
// out index 5, so 6 are used and the size stays 8.
TEST_F(DriverAL, DeletedNamesAreCompactedAndRegeneratedWhenThePoolRunsOut) {
  for (const CPoolKind& k : poolKinds()) {
    SCOPED_TRACE(k.Name);
    std::vector<void*> objects;
    for (int i = 0; i < 8; ++i) objects.push_back(k.Create(*Driver));
    std::vector<ALuint> live;
    for (int i = 0; i < 8; ++i) {
      if (i == 1 || i == 4 || i == 6) {
        k.Destroy(objects[i]);
        objects[i] = nullptr;
      } else {
        live.push_back(k.NameOf(objects[i]));
      }
    }
    void* ninth = k.Create(*Driver);
    const std::vector<ALuint>& pool = k.Pool(*Driver).getNames();
    ASSERT_EQ(pool.size(), 8u) << "reclaimed, not grown";
    EXPECT_TRUE(std::equal(live.begin(), live.end(), pool.begin())) << "live names first, in order";
    for (size_t i = 5; i < 8; ++i) {
      EXPECT_NE(pool[i], 0u);
      // Checks only that a new name occurs once in the pool, not that it differs from the deleted
      // ones: OpenAL may give a freed number out again.
      EXPECT_EQ(std::count(pool.begin(), pool.end(), pool[i]), 1);
    }
    EXPECT_EQ(k.NameOf(ninth), pool[5]);
    EXPECT_EQ(k.Pool(*Driver).getUsed(), 6u);
    k.Destroy(ninth);
    for (void* o : objects)
      if (o) k.Destroy(o);
  }
}

TEST_F(DriverAL, RemovingANameTwiceWarnsTheSecondTime) {
  for (const CPoolKind& k : poolKinds()) {
    SCOPED_TRACE(k.Name);
    CCaptureLog warnings(QXMISC::WarningLog);
    void* o = k.Create(*Driver);
    // Takes the name out of the pool while the object lives on. This first removal must be silent,
    // so that the single warning counted below comes from the destructor.
    k.Remove(*Driver, o);
    EXPECT_TRUE(warnings.Cap.Lines.empty());
    k.Destroy(o);  // the destructor removes it again
    ASSERT_EQ(warnings.Cap.Lines.size(), 1u);
    EXPECT_EQ(warnings.Cap.Lines[0], std::string(k.NotFound) + "\n");
  }
}

// This test run's OpenAL allows 24 sources: the fourth batch cannot be made.
TEST_F(DriverAL, AnExhaustedDeviceThrowsAndThePoolStaysUsable) {
  std::vector<ISource*> sources;
  // Three batches of 8 use up the 24 sources, so the 25th creation has to ask for a fourth batch.
  for (int i = 0; i < 24; ++i) sources.push_back(Driver->createSource());
  try {
    Driver->createSource();
    FAIL() << "no exception";
  } catch (const ESoundDriverGenSrc& e) {
    EXPECT_STREQ(e.what(), "Unable to generate sound sources");
  }
  // The failed growth must leave no half-made entries behind. Deleting one source then frees a
  // name, and the next creation succeeds by reclaiming it instead of growing.
  EXPECT_EQ(Driver->sourceNames().getNames().size(), 24u);
  delete sources[3];
  sources[3] = Driver->createSource();
  EXPECT_TRUE(alIsSource(static_cast<CSourceAL*>(sources[3])->sourceName()));
  for (ISource* s : sources) delete s;
}

TEST_F(DriverAL, TheRolloffFactorReachesEveryPooledSource) {
  std::unique_ptr<IListener> listener(Driver->createListener());
  std::unique_ptr<ISource> before(Driver->createSource());
  listener->setRolloffFactor(2.5f);
  EXPECT_EQ(Driver->getRolloffFactor(), 2.5f);
  // Only one of the eight names belongs to a source object so far; the seven still waiting must
  // have the factor too.
  for (ALuint n : Driver->sourceNames().getNames()) {
    ALfloat f = 0;
    alGetSourcef(n, AL_ROLLOFF_FACTOR, &f);
    EXPECT_EQ(f, 2.5f) << "name " << n;
  }
  std::vector<std::unique_ptr<ISource> > after;
  // With the source made before, that makes 10, two more than the first batch holds. The last
  // one's name was generated after the factor was set, so only createSource can have applied it.
  for (int i = 0; i < 9; ++i) after.emplace_back(Driver->createSource());  // into a new batch
  ALfloat f = 0;
  alGetSourcef(static_cast<CSourceAL*>(after.back().get())->sourceName(), AL_ROLLOFF_FACTOR, &f);
  EXPECT_EQ(f, 2.5f);
}

TEST_F(DriverAL, OneDriverAndOneListenerPerLibrary) {
  CCaptureLog errors(QXMISC::ErrorLog);
  CCaptureLog asserts(QXMISC::AssertLog);
  {
    // Constructed but never initialised, so it opens no device, and its destructor has only the
    // registration to consider.
    CSoundDriverAL second;
    EXPECT_TRUE(errors.Cap.has("Sound driver singleton instanciated twice"));
    EXPECT_EQ(CSoundDriverAL::instance(), Driver.get());
  }
  EXPECT_EQ(CSoundDriverAL::instance(), Driver.get()) << "the second one's end leaves the first";

  std::unique_ptr<IListener> first(Driver->createListener());
  EXPECT_TRUE(asserts.Cap.Lines.empty());
  // The assert reports and creation goes on, so a second listener really exists; deleting it must
  // leave the first one registered.
  std::unique_ptr<IListener> second(Driver->createListener());
  ASSERT_EQ(asserts.Cap.Lines.size(), 1u);
  EXPECT_EQ(asserts.Cap.Lines[0], "\"CListenerAL::instance() == NULL\" \n");
  EXPECT_TRUE(errors.Cap.has("Listener singleton instanciated twice"));
  second.reset();
  EXPECT_EQ(CListenerAL::instance(), first.get());
  first.reset();
  EXPECT_EQ(CListenerAL::instance(), nullptr);
}

// Uses no fixture, so no driver exists: the call must report the assert and return without
// reaching for one.
TEST(ListenerALTest, TheRolloffFactorNeedsADriver) {
  CCaptureLog asserts(QXMISC::AssertLog);
  CListenerAL listener;
  listener.setRolloffFactor(2.0f);
  ASSERT_EQ(asserts.Cap.Lines.size(), 1u);
  EXPECT_EQ(asserts.Cap.Lines[0], "\"CSoundDriverAL::instance() != NULL\" \n");
}

}  // namespace

namespace {

// OpenAL keeps the data of a buffer attached to a source; the driver refuses
// such a reload before it touches the buffer (format and name stay), as the
// DirectSound driver does.
TEST_F(DriverAL, ABufferASourceHoldsIsNotReloaded) {
  std::unique_ptr<IBuffer> b(Driver->createBuffer());
  ASSERT_TRUE(Driver->loadWaveFile(b.get(), fixture("tone440_m16.wav").c_str()));
  // Declared after the buffer so that it is destroyed first and lets go of the buffer before that
  // is deleted.
  std::unique_ptr<ISource> s(Driver->createSource());
  s->setBuffer(b.get());
  s->play();
  CCaptureLog warnings(QXMISC::WarningLog);
  // Both files have a rate of 22050, so the frequency could not show a partial reload. The format,
  // the stereo flag, the name and the size (44100 bytes against 11024) would.
  EXPECT_FALSE(Driver->loadWaveFile(b.get(), fixture("tone_s8.wav").c_str()));
  EXPECT_TRUE(warnings.Cap.has("Cannot load a wave file into a buffer a source uses"));
  TSampleFormat format;
  uint32_t freq;
  b->getFormat(format, freq);
  EXPECT_EQ(format, Mono16);
  EXPECT_EQ(freq, 22050u);
  EXPECT_FALSE(b->isStereo());
  EXPECT_EQ(b->getSize(), 44100u);
  EXPECT_EQ(b->getName(), "tone440_m16");
  // Detached, it takes the new file.
  s->setBuffer(nullptr);
  EXPECT_TRUE(Driver->loadWaveFile(b.get(), fixture("tone_s8.wav").c_str()));
  EXPECT_TRUE(b->isStereo());
  EXPECT_EQ(b->getName(), "tone_s8");
}

}  // namespace

namespace {

// The operations the OpenAL classes add come after their interface's
// destructor.
TEST(SlotsAL, OpenALAdditionsFollowTheInterfaces) {
  // A virtual method put ahead of init or setName in its class, or added to the end of the
  // interface, shifts these slots and fails here. The driver's interface ends with RemoveSource,
  // the buffer's with its deleting destructor.
  EXPECT_EQ(slotOf(&CSoundDriverAL::init), Slot::RemoveSource + 1);
  EXPECT_EQ(slotOf(&CBufferAL::setName), Slot::BufferDeleting + 1);
}

}  // namespace
