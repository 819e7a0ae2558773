// qxdriver_dsound_r.dll as the engine sees it: loaded by file name through
// the host, its undecorated exports, every operation called through its
// numbered slot across the boundary, the profile export, the factory's
// exception caught here, and the report window's texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "host/driver_library.h"
#include "sound/dsound/sound_driver.h"
#include "sound/dsound/test_audio.h"
#include "sound/dsound/test_module_texts_win32.h"
#include "sound/dsound/test_slot_table.h"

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

// The driver's view of a playing source: the profile counts it.
bool driverCountsPlayingSource(ISoundDriver& d, ISource&) {
  std::ostringstream out;
  d.writeProfile(out);
  return out.str().find("src --- 1\n") != std::string::npos;
}

TEST_F(DSoundLibrary, EveryOperationAnswersThroughItsNumberedSlot) {
  if (noDeviceRun()) GTEST_SKIP() << "needs an audio device";
  ISoundDriver* driver = Lib.create<ISoundDriver>("QXSOUND_createISoundDriverInstance");
  ASSERT_TRUE(driver);
  EXPECT_EQ(Lib.create<ISoundDriver>("QXSOUND_createISoundDriverInstance"), nullptr)
      << "one factory call per process";
  CLibraryAnswers answers = {true, "buffer size: 65536\ncopy size: 16384\nswap size: 32768\n", false, false,
                             &driverCountsPlayingSource};
  checkSlotsThroughLibrary(driver, toneFile("qx_dll_tone.wav", 440, 0.3, 0.5), "qx_dll_tone", answers);
  std::ostringstream after;
  Profile(after);
  EXPECT_EQ(after.str(), "") << "the driver was deleted through its slot";
}

// The report window of the library shows the sound libraries' own e-mail
// texts: the library's text variables point at them once it is loaded.
TEST_F(DSoundLibrary, ReportWindowShowsTheSoundLibrariesMailTexts) {
  expectSoundMailTexts(GetModuleHandleA("qxdriver_dsound_r.dll"));
}

}  // namespace
