// The demo's OpenAL scene: loads qxdriver_openal_r.dll as the engine does and
// plays about four seconds of positioned sound: a looping tone circling the
// listener (front, right, behind, left), a spoken one-shot in the middle and a
// pitch change of the circling tone.  The sounds are the WAV files the build
// makes with sox and espeak-ng (openal-fixtures/ beside bin/).
//
// What was heard: when QX_AL_CAPTURE names the file openal-soft's wave writer
// mixes into (tools/demo.sh sets it up), the scene prints that file's name.
// Without a sound device the scene is skipped with the driver's reason.
#include "host/demo_sound_openal.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/driver_library.h"
#include "sound/dsound/sound_driver.h"

namespace {

using QXSOUND::CVector3f;

typedef std::chrono::steady_clock TClock;

double since(TClock::time_point start) { return std::chrono::duration<double>(TClock::now() - start).count(); }

QXSOUND::IBuffer* loadSound(QXSOUND::ISoundDriver& driver, const std::string& file) {
  QXSOUND::IBuffer* b = driver.createBuffer();
  if (!driver.loadWaveFile(b, file.c_str())) std::printf("openal scene: could not load %s\n", file.c_str());
  return b;
}

void playScene(QXSOUND::ISoundDriver& driver) {
  std::string sounds = QXHOST::executableDirectory() + "../openal-fixtures/";
  QXSOUND::IListener* listener = driver.createListener();
  listener->setOrientation(CVector3f(0, 1, 0), CVector3f(0, 0, 1));
  QXSOUND::IBuffer* tone = loadSound(driver, sounds + "tone440_m16.wav");
  QXSOUND::IBuffer* speech = loadSound(driver, sounds + "speech.wav");

  QXSOUND::ISource* circling = driver.createSource();
  circling->setBuffer(tone);
  circling->setLooping(true);
  circling->setGain(0.6f);
  circling->setMinMaxDistances(1.0f, 100.0f);
  QXSOUND::ISource* once = driver.createSource();
  once->setBuffer(speech);

  const double Length = 4.0, Lap = 3.0, Radius = 2.0;
  bool spoke = false, lowered = false;
  TClock::time_point start = TClock::now();
  circling->play();
  for (double t = 0; t < Length; t = since(start)) {
    double a = 2 * 3.14159265358979 * t / Lap;
    circling->setPos(CVector3f(float(Radius * std::sin(a)), float(Radius * std::cos(a)), 0));
    driver.commit3DSettings();
    if (!spoke && t >= 1.0) {
      once->play();
      spoke = true;
      std::printf("openal scene: %.1f s one-shot \"%s\" (%.0f ms)\n", t, speech->getName().c_str(),
                  speech->getDuration());
    }
    if (!lowered && t >= 2.0) {
      circling->setPitch(0.5f);
      lowered = true;
      std::printf("openal scene: %.1f s pitch of the circling tone 1.0 -> 0.5\n", t);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  circling->stop();
  delete once;
  delete circling;
  delete speech;
  delete tone;
  delete listener;
}

}  // namespace

int runOpenALSoundDemo() {
  QXHOST::CDriverLibrary al;
  if (!al.load(QXHOST::executableDirectory() + "qxdriver_openal_r.dll")) {
    std::printf("openal scene: %s\n", al.error().c_str());
    return 1;
  }
  uint32_t version = al.callVersion("QXSOUND_interfaceVersion");
  std::printf("qxdriver_openal_r.dll: interface version %u\n", static_cast<unsigned>(version));
  if (version != QXSOUND::SoundInterfaceVersion) return 1;
  QXSOUND::ISoundDriver* driver = nullptr;
  try {
    driver = al.create<QXSOUND::ISoundDriver>("QXSOUND_createISoundDriverInstance");
  } catch (const QXSOUND::ESoundDriver& e) {
    std::printf("openal scene skipped: %s\n", e.what());
    return 0;
  }
  std::printf("openal scene: a looping 440 Hz tone circles the listener at 2 m, once every 3 s\n");
  playScene(*driver);
  delete driver;
  const char* heard = std::getenv("QX_AL_CAPTURE");
  if (heard && *heard)
    std::printf("openal scene: what was heard is in %s\n", heard);
  else
    std::printf("openal scene: played on the default OpenAL device\n");
  return 0;
}
