// Shared helpers of the OpenAL driver's tests (header only, tests only):
//   - paths the test run passes in (fixtures, the capture WAV), as Wine paths;
//   - a log capture on one logger;
//   - the driver loaded through the test host, as the engine does;
//   - reading openal-soft's captured mix and measuring level and frequency.
// The capture is written as the mixer mixes, from the moment the device opens:
// its length is the clock scenes are timed by (CMixClock).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/driver_library.h"
#include "misc/displayer.h"
#include "misc/log.h"
#include "sound/dsound/sound_driver.h"

namespace QXSOUNDTEST {

// A Unix path from the test environment, reachable through Wine's Z: drive.
inline std::string winePath(const char* unixPath) {
  if (!unixPath || !*unixPath) return std::string();
  std::string p = unixPath;
  return p[0] == '/' ? "Z:" + p : p;
}

inline std::string fixture(const char* name) {
  return winePath(std::getenv("QX_AL_FIXTURES")) + "/" + name;
}

inline std::string capturePath() { return winePath(std::getenv("QX_AL_CAPTURE")); }

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

class CCaptureDisplayer : public QXMISC::IDisplayer {
 public:
  CCaptureDisplayer() : IDisplayer("CAPTURE") {}
  std::vector<std::string> Lines;
  bool has(const std::string& line) const {
    for (const std::string& l : Lines)
      if (l == line + "\n") return true;
    return false;
  }

 protected:
  void outputLine(const QXMISC::TLogLineInfo&, const std::string& text) override { Lines.push_back(text); }
};

// Captures one logger of this module for its lifetime.
struct CCaptureLog {
  explicit CCaptureLog(QXMISC::CLogger*& log) : Log(log) {
    QXMISC::setupDebug(nullptr, true);
    Log->attachDisplayer(&Cap);
  }
  ~CCaptureLog() { Log->detachDisplayer(&Cap); }
  QXMISC::CLogger*& Log;
  CCaptureDisplayer Cap;
};

// The openal-soft configuration of this test run (ALSOFT_CONF): the value of
// `key` in it, or `fallback`.
inline uint32_t alsoftSetting(const char* key, uint32_t fallback) {
  std::FILE* f = std::fopen(winePath(std::getenv("ALSOFT_CONF")).c_str(), "r");
  if (!f) return fallback;
  char line[512];
  uint32_t value = fallback;
  size_t n = std::strlen(key);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, key, n) == 0 && line[n] == '=') value = uint32_t(std::strtoul(line + n + 1, nullptr, 10));
  std::fclose(f);
  return value;
}

// How far the mixer has got: openal-soft's wave writer appends every period
// it mixes to the capture file, so the file's length is the mixer's own
// clock, whatever the machine's load did to the wall clock.
class CMixClock {
 public:
  CMixClock()
      : Rate(alsoftSetting("frequency", 44100)),
        Period(alsoftSetting("period_size", 1024)),
        _Path(capturePath()) {}

  // Seconds mixed so far.
  double now() const {
    std::FILE* f = std::fopen(_Path.c_str(), "rb");
    if (!f) return 0;
    unsigned char h[512];
    size_t n = std::fread(h, 1, sizeof h, f);
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fclose(f);
    for (size_t pos = 12; pos + 8 <= n;) {
      uint32_t chunk = h[pos + 4] | (h[pos + 5] << 8) | (h[pos + 6] << 16) | (uint32_t(h[pos + 7]) << 24);
      if (std::memcmp(h + pos, "data", 4) == 0)
        return size > long(pos + 8) ? double(size - long(pos + 8)) / FrameBytes / Rate : 0;
      pos += 8 + chunk + (chunk & 1);
    }
    return 0;
  }
  // Waits until `t` seconds have been mixed.
  void until(double t) const {
    while (now() < t) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // What a change may still take to be heard after the clock read the moment
  // it was made: one mixer period, and what the C library holds back of the
  // file (one 4096-byte block).
  double slack() const { return double(Period + 4096 / FrameBytes) / Rate; }

  const uint32_t Rate, Period;
  static const uint32_t FrameBytes = 4;  // the configuration's 16-bit stereo

 private:
  std::string _Path;
};

// qxdriver_openal_r.dll loaded and its driver created, as the engine does.
//
// A scene is written in mix time: at(t, change) makes the change once the
// mixer has mixed t seconds (later by whatever earlier changes were late, so
// every phase keeps its length), and remembers when the change was made.
// from(t) and to(t) then bound the parts of the capture that are sure to be
// before or after the change planned for t.
class CHostedDriver {
 public:
  CHostedDriver() {
    Loaded = Lib.load(QXHOST::executableDirectory() + "qxdriver_openal_r.dll");
    if (Loaded) Driver = Lib.create<QXSOUND::ISoundDriver>("QXSOUND_createISoundDriverInstance");
  }
  ~CHostedDriver() { close(); }
  void close() {
    delete Driver;
    Driver = nullptr;
  }

  template <class F>
  void at(double t, F change) {
    Mix.until(t + _Delay);
    double made = Mix.now();
    change();
    double done = Mix.now();
    _Delay += std::max(0.0, made - (t + _Delay));
    _Changes.push_back(CChange{t, made, done});
  }
  // Waits until t (mix time, shifted like the changes) without changing
  // anything.
  void until(double t) { at(t, [] {}); }
  // Start of the capture sure to follow the change planned for t, and end of
  // the capture sure to precede it.
  double from(double t) const { return change(t).Done + Mix.slack(); }
  double to(double t) const { return change(t).Made - Mix.slack(); }

  QXHOST::CDriverLibrary Lib;
  bool Loaded = false;
  QXSOUND::ISoundDriver* Driver = nullptr;
  CMixClock Mix;

 private:
  struct CChange {
    double Planned, Made, Done;
  };
  const CChange& change(double t) const {
    for (const CChange& c : _Changes)
      if (std::fabs(c.Planned - t) < 1e-6) return c;
    ADD_FAILURE() << "no change planned at " << t;
    static CChange none{0, 0, 0};
    return none;
  }
  double _Delay = 0;
  std::vector<CChange> _Changes;
};

// The mix openal-soft wrote: 16-bit PCM, read from its data chunk to the end
// of the file (the header sizes are only final once the device is closed).
struct CCapture {
  uint32_t Rate = 0;
  uint32_t Channels = 0;
  std::vector<std::vector<float> > Samples;  // per channel, -1..1

  bool load(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> b;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) b.insert(b.end(), chunk, chunk + n);
    std::fclose(f);
    size_t pos = 12, bits = 0;
    while (pos + 8 <= b.size()) {
      uint32_t size = b[pos + 4] | (b[pos + 5] << 8) | (b[pos + 6] << 16) | (uint32_t(b[pos + 7]) << 24);
      if (std::memcmp(&b[pos], "fmt ", 4) == 0 && pos + 24 <= b.size()) {
        Channels = b[pos + 10] | (b[pos + 11] << 8);
        Rate = b[pos + 12] | (b[pos + 13] << 8) | (b[pos + 14] << 16) | (uint32_t(b[pos + 15]) << 24);
        bits = b[pos + 22] | (b[pos + 23] << 8);
      } else if (std::memcmp(&b[pos], "data", 4) == 0) {
        if (bits != 16 || Channels == 0) return false;
        Samples.assign(Channels, std::vector<float>());
        size_t frames = (b.size() - pos - 8) / (2 * Channels);
        for (size_t i = 0; i < frames; ++i)
          for (uint32_t c = 0; c < Channels; ++c) {
            size_t at = pos + 8 + (i * Channels + c) * 2;
            Samples[c].push_back(int16_t(b[at] | (b[at + 1] << 8)) / 32768.0f);
          }
        return true;
      }
      pos += 8 + size + (size & 1);
    }
    return false;
  }

  double seconds() const { return Samples.empty() ? 0 : double(Samples[0].size()) / Rate; }

  // Root mean square of one channel between two times (seconds).
  double rms(uint32_t channel, double t0, double t1) const {
    size_t a = size_t(t0 * Rate), e = std::min(Samples[channel].size(), size_t(t1 * Rate));
    double sum = 0;
    for (size_t i = a; i < e; ++i) sum += double(Samples[channel][i]) * Samples[channel][i];
    return e > a ? std::sqrt(sum / double(e - a)) : 0;
  }
  double rmsBoth(double t0, double t1) const { return std::sqrt((sq(rms(0, t0, t1)) + sq(rms(1, t0, t1))) / 2); }

  // Frequency of a pure tone from its zero crossings (Hz).
  double frequency(uint32_t channel, double t0, double t1) const {
    size_t a = size_t(t0 * Rate), e = std::min(Samples[channel].size(), size_t(t1 * Rate));
    size_t crossings = 0;
    for (size_t i = a + 1; i < e; ++i)
      if ((Samples[channel][i - 1] < 0) != (Samples[channel][i] < 0)) ++crossings;
    return e > a ? crossings / 2.0 / (double(e - a) / Rate) : 0;
  }

  // Total time (seconds) during which the level over 10 ms blocks exceeds `level`.
  double soundingTime(double t0, double t1, double level) const {
    double total = 0;
    for (double t = t0; t + 0.01 <= t1; t += 0.01)
      if (rmsBoth(t, t + 0.01) > level) total += 0.01;
    return total;
  }

  static double sq(double v) { return v * v; }
};

}  // namespace QXSOUNDTEST
