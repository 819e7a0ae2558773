// qxdriver_dsound_r.dll as the engine sees it: loaded by file name through
// the host, its undecorated exports, every interface called by slot across
// the boundary, the profile export, and the factory's exception caught here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "host/driver_library.h"
#include "sound/dsound/sound_driver.h"
#include "sound/dsound/test_audio.h"
#include "sound/dsound/test_module_texts_win32.h"

using namespace QXSOUND;
using namespace QXSOUNDTEST;

namespace {

class DSoundLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Lib.load(QXHOST::executableDirectory() + "qxdriver_dsound_r.dll")) << Lib.error();
    Profile = reinterpret_cast<TQXSoundOutputProfile>(Lib.symbol("QXSOUND_outputProfile"));
    ASSERT_NE(Profile, nullptr);
  }
  static bool noDeviceRun() {
    const char* v = std::getenv("QX_EXPECT_NO_DEVICE");
    return v && *v == '1';
  }
  QXHOST::CDriverLibrary Lib;
  TQXSoundOutputProfile Profile = nullptr;
};

TEST_F(DSoundLibrary, ExportsAnswerInterfaceVersion3) {
  EXPECT_EQ(Lib.callVersion("QXSOUND_interfaceVersion"), 3u);
  EXPECT_NE(Lib.symbol("QXSOUND_createISoundDriverInstance"), nullptr);
  std::ostringstream out;
  Profile(out);  // no driver yet: nothing
  EXPECT_EQ(out.str(), "");
}

TEST_F(DSoundLibrary, FactoryWithoutAudioDeviceThrowsToTheEngine) {
  if (!noDeviceRun()) GTEST_SKIP() << "run with QX_EXPECT_NO_DEVICE=1 and no audio server";
  try {
    ISoundDriver* d = Lib.create<ISoundDriver>("QXSOUND_createISoundDriverInstance");
    delete d;
    FAIL() << "the factory answered " << d;
  } catch (const ESoundDriver& e) {
    EXPECT_STREQ(e.what(), "Failed to create the DirectSound object");
  }
  std::ostringstream out;
  Profile(out);
  EXPECT_EQ(out.str(), "") << "the failed driver is not left registered";
}

TEST_F(DSoundLibrary, EveryInterfaceWorksThroughItsSlots) {
  if (noDeviceRun()) GTEST_SKIP() << "needs an audio device";
  std::unique_ptr<ISoundDriver> driver(Lib.create<ISoundDriver>("QXSOUND_createISoundDriverInstance"));
  ASSERT_TRUE(driver);
  EXPECT_EQ(Lib.create<ISoundDriver>("QXSOUND_createISoundDriverInstance"), nullptr)
      << "one factory call per process";

  IListener* listener = driver->createListener();
  ASSERT_TRUE(listener);
  EXPECT_EQ(driver->createListener(), listener);
  listener->setPos(CVector3f(1, 2, 3));
  listener->setOrientation(CVector3f(0, 1, 0), CVector3f(0, 0, 1));
  listener->setRolloffFactor(1);
  listener->setGain(0.5f);
  driver->commit3DSettings();
  EXPECT_EQ(listener->getPos(), CVector3f(1, 2, 3));
  EXPECT_NEAR(listener->getGain(), 0.5f, 0.01f);
  listener->setGain(1.0f);
  EXPECT_EQ(driver->getMaxSources(), 32u);

  std::unique_ptr<IBuffer> buffer(driver->createBuffer());
  std::string path = toneFile("qx_dll_tone.wav", 440, 0.3, 0.5);
  ASSERT_TRUE(driver->loadWaveFile(buffer.get(), path.c_str()));
  EXPECT_EQ(buffer->getName(), "qx_dll_tone");
  EXPECT_NEAR(buffer->getDuration(), 500.0f, 0.1f);
  EXPECT_FALSE(buffer->isStereo());
  EXPECT_THROW(buffer->reservedOperationA(), ESoundDriverNotSupp);

  std::unique_ptr<ISource> source(driver->createSource());
  source->setUserValue(42);
  source->setPos(CVector3f(1, 2.5f, 3));
  source->setMinMaxDistances(1, 50);
  source->setGain(0.8f);
  source->setPitch(1.0f);
  source->setBuffer(buffer.get());
  source->play();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->getBuffer(), buffer.get());
  sleepMs(300);
  source->update();
  EXPECT_GT(source->getTime(), 0u);
  EXPECT_FLOAT_EQ(source->getGain(), 0.8f);
  float mn, mx;
  source->getMinMaxDistances(mn, mx);
  driver->commit3DSettings();
  source->getMinMaxDistances(mn, mx);
  EXPECT_FLOAT_EQ(mx, 50.0f);
  source->stop();
  EXPECT_TRUE(source->isStopped());

  std::ostringstream out;
  Profile(out);
  EXPECT_NE(out.str().find("buffer size: 65536\ncopy size: 16384\nswap size: 32768\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("src --- 0\n"), std::string::npos);

  source.reset();
  buffer.reset();
  delete listener;
  driver.reset();
  std::ostringstream after;
  Profile(after);
  EXPECT_EQ(after.str(), "") << "no driver, no report";
}

// The report window of the library shows the sound libraries' own e-mail
// texts: the library's text variables point at them once it is loaded.
TEST_F(DSoundLibrary, ReportWindowShowsTheSoundLibrariesMailTexts) {
  HMODULE module = GetModuleHandleA("qxdriver_dsound_r.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(moduleDataPointsAtText(module, "The email was succefully sent"));
  EXPECT_TRUE(moduleDataPointsAtText(module, "Failed to sent the email"));
  EXPECT_FALSE(moduleDataPointsAtText(module, "The email was successfully sent"));
  EXPECT_FALSE(moduleDataPointsAtText(module, "Failed to send the email"));
}

}  // namespace
