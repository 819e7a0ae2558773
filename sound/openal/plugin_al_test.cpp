// qxdriver_openal_r.dll as the engine sees it, through the test host: the
// exports, every interface called by slot across the DLL boundary (by the
// headers, and through the numbered slots), WAV files written by sox and
// espeak-ng, a device that cannot be opened, and the report window's texts.
#include <gtest/gtest.h>
#include <windows.h>

#include <sstream>

#include "sound/dsound/test_module_texts_win32.h"
#include "sound/dsound/test_slot_table.h"
#include "sound/openal/test_support_al.h"

using namespace QXSOUND;
using namespace QXSOUNDTEST;

namespace {

TEST(PluginAL, ExportsTheSoundInterface) {
  QXHOST::CDriverLibrary lib;
  ASSERT_TRUE(lib.load(QXHOST::executableDirectory() + "qxdriver_openal_r.dll")) << lib.error();
  EXPECT_NE(lib.symbol("QXSOUND_interfaceVersion"), nullptr);
  EXPECT_NE(lib.symbol("QXSOUND_createISoundDriverInstance"), nullptr);
  EXPECT_EQ(lib.symbol("QXSOUND_outputProfile"), nullptr) << "DirectSound library only";
  EXPECT_EQ(lib.callVersion("QXSOUND_interfaceVersion"), 3u);
}

// Distinct values through every slot: an operation reached through the wrong
// slot answers the wrong value.
TEST(PluginAL, EveryOperationAnswersThroughItsSlot) {
  CHostedDriver host;
  ASSERT_NE(host.Driver, nullptr);
  ISoundDriver& d = *host.Driver;
  EXPECT_EQ(d.getMaxSources(), 32u);
  std::ostringstream profile;
  d.writeProfile(profile);
  d.commit3DSettings();
  EXPECT_EQ(profile.str(), "");

  IListener* l = d.createListener();
  l->setPos(CVector3f(1, 2, 3));
  l->setVelocity(CVector3f(4, 5, 6));
  l->setOrientation(CVector3f(0, 0, 1), CVector3f(0, -1, 0));
  l->setGain(0.5f);
  l->setDopplerFactor(1.0f);
  l->setRolloffFactor(1.0f);
  l->setEnvironment(1, 2.0f);
  l->setEAXProperty(1, nullptr, 0);
  EXPECT_EQ(l->getPos(), CVector3f(1, 2, 3));
  EXPECT_EQ(l->getVelocity(), CVector3f(4, 5, 6));
  CVector3f front, up;
  l->getOrientation(front, up);
  EXPECT_EQ(front, CVector3f(0, 0, 1));
  EXPECT_EQ(up, CVector3f(0, -1, 0));
  EXPECT_EQ(l->getGain(), 0.5f);

  IBuffer* b = d.createBuffer();
  ASSERT_TRUE(d.loadWaveFile(b, fixture("tone_s16.wav").c_str()));
  EXPECT_EQ(b->getSize(), 44100u);
  EXPECT_FLOAT_EQ(b->getDuration(), 250.0f);
  EXPECT_TRUE(b->isStereo());
  TSampleFormat f;
  uint32_t freq;
  b->getFormat(f, freq);
  EXPECT_EQ(f, Stereo16);
  EXPECT_EQ(freq, 44100u);
  EXPECT_FALSE(b->checkCapability());
  EXPECT_EQ(b->getName(), "tone_s16");
  EXPECT_THROW(b->reservedOperationA(), ESoundDriverNotSupp);
  EXPECT_THROW(b->reservedOperationB(), ESoundDriverNotSupp);

  ISource* s = d.createSource();
  s->setBuffer(b);
  s->setUserValue(77);
  EXPECT_EQ(s->getUserValue(), 77u);
  EXPECT_EQ(s->getBuffer(), b);
  EXPECT_TRUE(s->getSourceRelativeMode()) << "stereo buffer";
  s->setSourceRelativeMode(false);
  s->setLooping(true);
  s->setPos(CVector3f(7, 8, 9));
  s->setVelocity(CVector3f(-1, -2, -3));
  s->setDirection(CVector3f(0, 1, 0));
  s->setGain(0.25f);
  s->setPitch(0.5f);
  s->setMinMaxDistances(3, 30);
  s->setCone(1.0f, 2.0f, 0.125f);
  s->setEAXProperty(1, nullptr, 0);
  s->setAlpha(0.5);
  EXPECT_TRUE(s->getLooping());
  EXPECT_FALSE(s->getSourceRelativeMode());
  EXPECT_EQ(s->getPos(), CVector3f(7, 8, 9));
  EXPECT_EQ(s->getVelocity(), CVector3f(-1, -2, -3));
  EXPECT_EQ(s->getDirection(), CVector3f(0, 1, 0));
  EXPECT_EQ(s->getGain(), 0.25f);
  EXPECT_EQ(s->getPitch(), 0.5f);
  float a, c, g;
  s->getMinMaxDistances(a, c);
  EXPECT_EQ(a, 3.0f);
  EXPECT_EQ(c, 30.0f);
  s->getCone(a, c, g);
  EXPECT_NEAR(a, 1.0f, 1e-5);
  EXPECT_NEAR(c, 2.0f, 1e-5);
  EXPECT_EQ(g, 0.125f);
  EXPECT_FALSE(s->isPlaying());
  s->play();
  EXPECT_TRUE(s->isPlaying());
  EXPECT_FALSE(s->update());
  EXPECT_EQ(s->getTime(), 0u);
  s->pause();
  EXPECT_FALSE(s->isPlaying());
  s->stop();
  EXPECT_TRUE(s->isStopped());
  delete s;
  delete b;
  delete l;
}

bool sourceStillPlays(ISoundDriver&, ISource& s) { return s.isPlaying(); }

TEST(PluginAL, EveryOperationAnswersThroughItsNumberedSlot) {
  CHostedDriver host;
  ASSERT_NE(host.Driver, nullptr);
  ISoundDriver* driver = host.Driver;
  host.Driver = nullptr;  // deleted through its slot
  CLibraryAnswers answers = {false, "", true, true, &sourceStillPlays};
  checkSlotsThroughLibrary(driver, fixture("tone440_m16.wav"), "tone440_m16", answers);
}

TEST(PluginAL, LoadsWaveFilesWrittenByOtherTools) {
  struct Case {
    const char* File;
    TSampleFormat Format;
    uint32_t Freq, Size;
    bool Stereo;
  } cases[] = {
      {"tone440_m16.wav", Mono16, 22050, 44100, false},  // sox: 1 s
      {"tone1000_m8.wav", Mono8, 11025, 5512, false},    // 8-bit unsigned
      {"tone_s16.wav", Stereo16, 44100, 44100, true},
      {"tone_s8.wav", Stereo8, 22050, 11024, true},
  };
  CHostedDriver host;
  ASSERT_NE(host.Driver, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    IBuffer* b = host.Driver->createBuffer();
    ASSERT_TRUE(host.Driver->loadWaveFile(b, fixture(c.File).c_str()));
    TSampleFormat f;
    uint32_t freq;
    b->getFormat(f, freq);
    EXPECT_EQ(f, c.Format);
    EXPECT_EQ(freq, c.Freq);
    EXPECT_EQ(b->getSize(), c.Size);
    EXPECT_EQ(b->isStereo(), c.Stereo);
    delete b;
  }
  // espeak-ng: spoken words, 16-bit mono at its own rate.
  IBuffer* speech = host.Driver->createBuffer();
  ASSERT_TRUE(host.Driver->loadWaveFile(speech, fixture("speech.wav").c_str()));
  TSampleFormat f;
  uint32_t freq;
  speech->getFormat(f, freq);
  EXPECT_EQ(f, Mono16);
  EXPECT_EQ(freq, 22050u);
  EXPECT_GT(speech->getDuration(), 300.0f);
  EXPECT_LT(speech->getDuration(), 5000.0f);
  EXPECT_EQ(speech->getName(), "speech");
  delete speech;
}

// openal-soft's wave writer cannot open a device when its output file cannot
// be created: a directory stands in the way.
TEST(PluginAL, ADeviceThatCannotOpenThrowsFromTheFactory) {
  std::string capture = capturePath();
  DeleteFileA(capture.c_str());
  ASSERT_TRUE(CreateDirectoryA(capture.c_str(), nullptr));
  {
    QXHOST::CDriverLibrary lib;
    ASSERT_TRUE(lib.load(QXHOST::executableDirectory() + "qxdriver_openal_r.dll"));
    try {
      lib.create<ISoundDriver>("QXSOUND_createISoundDriverInstance");
      ADD_FAILURE() << "no exception";
    } catch (const ESoundDriver& e) {
      EXPECT_STREQ(e.what(), "Unable to open the OpenAL device \"DirectSound3D\"");
    }
  }
  RemoveDirectoryA(capture.c_str());
  CHostedDriver again;  // with the way clear, the next creation works
  EXPECT_NE(again.Driver, nullptr);
}

// The report window of the library shows the sound libraries' own e-mail
// texts: the library's text variables point at them once it is loaded.
TEST(PluginAL, ReportWindowShowsTheSoundLibrariesMailTexts) {
  QXHOST::CDriverLibrary lib;
  ASSERT_TRUE(lib.load(QXHOST::executableDirectory() + "qxdriver_openal_r.dll")) << lib.error();
  expectSoundMailTexts(GetModuleHandleA("qxdriver_openal_r.dll"));
}

}  // namespace
