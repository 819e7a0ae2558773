// The demo's DirectSound scene: loads qxdriver_dsound_r.dll as the engine
// does and plays about four seconds of positioned sound: a looping tone
// circling the listener (front, right, behind, left), a one-shot chime in the
// middle and a pitch change of the circling tone.  The sounds are made here
// and written as WAV files for the driver to load.
//
// What was heard: the scene records the default capture device (on the test
// bench, the monitor of the PulseAudio null sink the driver plays into) and
// writes it to the WAV file it names.  Without a sound device the scene is
// skipped with the driver's reason.
#include "host/demo_sound_dsound.h"

#include <windows.h>
#include <mmsystem.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/driver_library.h"
#include "sound/dsound/sound_driver.h"

namespace {

using QXSOUND::CVector3f;
typedef std::chrono::steady_clock TClock;
const double Pi = 3.14159265358979323846;

double since(TClock::time_point start) { return std::chrono::duration<double>(TClock::now() - start).count(); }

void put16(std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }
void put32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }

bool writeWav(const std::string& path, uint16_t channels, uint32_t rate, const std::string& samples) {
  std::string f = "RIFF";
  put32(f, uint32_t(36 + samples.size()));
  f += "WAVEfmt ";
  put32(f, 16);
  put16(f, 1);
  put16(f, channels);
  put32(f, rate);
  put32(f, rate * channels * 2);
  put16(f, uint16_t(channels * 2));
  put16(f, 16);
  f += "data";
  put32(f, uint32_t(samples.size()));
  f += samples;
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  bool ok = std::fwrite(f.data(), 1, f.size(), out) == f.size();
  return std::fclose(out) == 0 && ok;
}

// A 22050 Hz mono sound: `seconds` of the sum of `freq` and its octave with
// the given decay (0: steady, made of whole periods so it loops cleanly).
std::string makeSound(double freq, double seconds, double decay) {
  const uint32_t rate = 22050;
  uint32_t n = uint32_t(seconds * rate);
  if (decay == 0) n = uint32_t(std::lround(std::round(seconds * freq) * rate / freq));
  double f = decay == 0 ? std::round(seconds * freq) * rate / n : freq;
  std::string s;
  for (uint32_t i = 0; i < n; ++i) {
    double t = double(i) / rate;
    double v = 0.7 * std::sin(2 * Pi * f * t) + 0.3 * std::sin(4 * Pi * f * t);
    put16(s, uint16_t(int16_t(std::lround(0.5 * 32767 * v * std::exp(-decay * t)))));
  }
  return s;
}

// Records the default capture device (48 kHz stereo, 16-bit) while polled.
class CRecorder {
 public:
  bool start() {
    WAVEFORMATEX wf;
    std::memset(&wf, 0, sizeof wf);
    wf.wFormatTag = WAVE_FORMAT_PCM;
    wf.nChannels = 2;
    wf.nSamplesPerSec = 48000;
    wf.wBitsPerSample = 16;
    wf.nBlockAlign = 4;
    wf.nAvgBytesPerSec = 48000 * 4;
    if (waveInOpen(&_In, WAVE_MAPPER, &wf, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return false;
    for (int i = 0; i < BufferCount; ++i) {
      _Data[i].resize(48000);  // 0.25 s
      std::memset(&_Headers[i], 0, sizeof(WAVEHDR));
      _Headers[i].lpData = _Data[i].data();
      _Headers[i].dwBufferLength = DWORD(_Data[i].size());
      waveInPrepareHeader(_In, &_Headers[i], sizeof(WAVEHDR));
      waveInAddBuffer(_In, &_Headers[i], sizeof(WAVEHDR));
    }
    return waveInStart(_In) == MMSYSERR_NOERROR;
  }
  // Collects the filled buffers and gives them back to the device.
  void poll() {
    for (int i = 0; _In && i < BufferCount; ++i) {
      if (!(_Headers[i].dwFlags & WHDR_DONE)) continue;
      _Heard.append(_Data[i].data(), _Headers[i].dwBytesRecorded);
      _Headers[i].dwFlags &= ~DWORD(WHDR_DONE);
      waveInAddBuffer(_In, &_Headers[i], sizeof(WAVEHDR));
    }
  }
  std::string stop() {
    if (!_In) return _Heard;
    poll();
    waveInStop(_In);
    waveInReset(_In);
    for (int i = 0; i < BufferCount; ++i) {
      if (_Headers[i].dwFlags & WHDR_DONE) _Heard.append(_Data[i].data(), _Headers[i].dwBytesRecorded);
      waveInUnprepareHeader(_In, &_Headers[i], sizeof(WAVEHDR));
    }
    waveInClose(_In);
    _In = nullptr;
    return _Heard;
  }

 private:
  static const int BufferCount = 8;
  HWAVEIN _In = nullptr;
  WAVEHDR _Headers[BufferCount];
  std::vector<char> _Data[BufferCount];
  std::string _Heard;
};

double rmsOf(const std::string& pcm16) {
  double sum = 0;
  size_t n = pcm16.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    int16_t v;
    std::memcpy(&v, pcm16.data() + 2 * i, 2);
    sum += double(v) * v;
  }
  return n ? std::sqrt(sum / n) / 32768.0 : 0;
}

void playScene(QXSOUND::ISoundDriver& driver, CRecorder& recorder) {
  char tempDir[MAX_PATH] = ".";
  GetTempPathA(MAX_PATH, tempDir);
  std::string hum = std::string(tempDir) + "qx_demo_hum.wav", chime = std::string(tempDir) + "qx_demo_chime.wav";
  writeWav(hum, 1, 22050, makeSound(330, 1.0, 0));
  writeWav(chime, 1, 22050, makeSound(880, 0.6, 6.0));

  QXSOUND::IListener* listener = driver.createListener();
  listener->setPos(CVector3f(0, 0, 0));
  listener->setOrientation(CVector3f(0, 1, 0), CVector3f(0, 0, 1));
  listener->setRolloffFactor(1.0f);
  QXSOUND::IBuffer* humBuffer = driver.createBuffer();
  QXSOUND::IBuffer* chimeBuffer = driver.createBuffer();
  driver.loadWaveFile(humBuffer, hum.c_str());
  driver.loadWaveFile(chimeBuffer, chime.c_str());

  QXSOUND::ISource* circling = driver.createSource();
  circling->setBuffer(humBuffer);
  circling->setLooping(true);
  circling->setGain(0.6f);
  circling->setMinMaxDistances(1.0f, 20.0f);
  QXSOUND::ISource* once = driver.createSource();
  once->setBuffer(chimeBuffer);
  once->setPos(CVector3f(0, 0.5f, 0));

  const double Length = 4.0, Lap = 3.0, Radius = 2.0;
  bool chimed = false, lowered = false;
  circling->setPos(CVector3f(0, float(Radius), 0));
  driver.commit3DSettings();
  TClock::time_point start = TClock::now();
  circling->play();
  for (double t = 0; t < Length; t = since(start)) {
    double a = 2 * Pi * t / Lap;
    circling->setPos(CVector3f(float(Radius * std::sin(a)), float(Radius * std::cos(a)), 0));
    driver.commit3DSettings();
    if (!chimed && t >= 1.0) {
      once->play();
      chimed = true;
      std::printf("dsound scene: %.1f s one-shot \"%s\" (%.0f ms)\n", t, chimeBuffer->getName().c_str(),
                  chimeBuffer->getDuration());
    }
    if (!lowered && t >= 2.0) {
      circling->setPitch(0.75f);
      lowered = true;
      std::printf("dsound scene: %.1f s pitch of the circling tone 1.0 -> 0.75\n", t);
    }
    recorder.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  circling->stop();
  // Let the fade-out and the ring's silence reach the device.
  for (int i = 0; i < 25; ++i) {
    recorder.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  delete once;
  delete circling;
  delete chimeBuffer;
  delete humBuffer;
  delete listener;
}

}  // namespace

int runDirectSoundDemo(const char* wavFile) {
  QXHOST::CDriverLibrary ds;
  if (!ds.load(QXHOST::executableDirectory() + "qxdriver_dsound_r.dll")) {
    std::printf("dsound scene: %s\n", ds.error().c_str());
    return 1;
  }
  uint32_t version = ds.callVersion("QXSOUND_interfaceVersion");
  std::printf("qxdriver_dsound_r.dll: interface version %u\n", static_cast<unsigned>(version));
  if (version != QXSOUND::SoundInterfaceVersion) return 1;
  QXSOUND::ISoundDriver* driver = nullptr;
  try {
    driver = ds.create<QXSOUND::ISoundDriver>("QXSOUND_createISoundDriverInstance");
  } catch (const QXSOUND::ESoundDriver& e) {
    std::printf("dsound scene skipped: %s\n", e.what());
    return 0;
  }
  if (!driver) {
    std::printf("dsound scene skipped: the driver could not be created\n");
    return 0;
  }
  std::printf("dsound scene: a looping 330 Hz hum circles the listener at 2 m, once every 3 s\n");
  CRecorder recorder;
  bool recording = recorder.start();
  playScene(*driver, recorder);
  delete driver;
  std::string heard = recorder.stop();
  if (!recording || heard.empty()) {
    std::printf("dsound scene: played, but no capture device recorded it\n");
    return 0;
  }
  if (!writeWav(wavFile, 2, 48000, heard)) {
    std::printf("dsound scene: could not write %s\n", wavFile);
    return 1;
  }
  char full[MAX_PATH] = {0};
  GetFullPathNameA(wavFile, MAX_PATH, full, nullptr);
  std::printf("dsound scene: what was heard (%.1f s, rms %.3f) is in %s\n", heard.size() / 192000.0, rmsOf(heard),
              full);
  return 0;
}
