// Test support for the sound driver tests: WAV fixtures written on the fly and
// the analysis of what the sink recorded (tools/audio_capture_run records it
// into the file named by QX_CAPTURE_WAV, 48 kHz float stereo).
#pragma once
#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace QXSOUNDTEST {

const double Pi = 3.14159265358979323846;

inline void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

inline void put16(std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }
inline void put32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }

// A RIFF WAVE image: "fmt " chunk from the fields given, then a data chunk
// (dataSizeField overrides the declared size when not ~0).
struct CWavSpec {
  uint16_t Tag = 1, Channels = 1;
  uint32_t Rate = 22050;
  uint16_t BlockAlign = 2, Bits = 16;
  uint32_t FmtSize = 16;
  std::string Data;
  uint32_t DataSizeField = ~0u;
};

inline std::string wavImage(const CWavSpec& w) {
  std::string fmt;
  put16(fmt, w.Tag);
  put16(fmt, w.Channels);
  put32(fmt, w.Rate);
  put32(fmt, w.Rate * w.BlockAlign);
  put16(fmt, w.BlockAlign);
  put16(fmt, w.Bits);
  fmt.resize(w.FmtSize, '\0');
  std::string body = "WAVE";
  body += "fmt ";
  put32(body, w.FmtSize);
  body += fmt;
  body += "data";
  put32(body, w.DataSizeField != ~0u ? w.DataSizeField : uint32_t(w.Data.size()));
  body += w.Data;
  std::string file = "RIFF";
  put32(file, uint32_t(body.size()));
  return file + body;
}

inline bool writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// 16-bit mono sine samples: `periods` whole periods at `freq` (so the sound
// loops without a seam), or `seconds` of it when periods is 0.
inline std::string sineData(double freq, double amplitude, uint32_t rate, double seconds, uint32_t periods = 0) {
  uint32_t n = periods ? uint32_t(std::lround(periods * rate / freq)) : uint32_t(seconds * rate);
  double f = periods ? double(periods) * rate / n : freq;  // exact whole periods
  std::string s;
  for (uint32_t i = 0; i < n; ++i)
    put16(s, uint16_t(int16_t(std::lround(amplitude * 32767.0 * std::sin(2 * Pi * f * i / rate)))));
  return s;
}

inline std::string tempPath(const std::string& name) {
  const char* t = std::getenv("TEMP");
  std::string dir = t ? t : ".";
  return dir + "\\" + name;
}

// Writes a mono 16-bit sine WAV and returns its path.
inline std::string toneFile(const std::string& name, double freq, double amplitude, double seconds,
                            uint32_t periods = 0, uint32_t rate = 22050) {
  CWavSpec w;
  w.Rate = rate;
  w.Data = sineData(freq, amplitude, rate, seconds, periods);
  std::string path = tempPath(name);
  writeFile(path, wavImage(w));
  return path;
}

// ------------------------------------------------------------------ capture

// One channel of recorded samples.
typedef std::vector<float> CSamples;

class CCapture {
 public:
  static const uint32_t Rate = 48000;

  CCapture() {
    const char* p = std::getenv("QX_CAPTURE_WAV");
    if (p && *p) _Path = p;
  }
  bool active() const { return !_Path.empty() && dataOffset() > 0; }
  const std::string& path() const { return _Path; }

  // Frames recorded so far.
  uint64_t frames() const {
    long off = dataOffset();
    if (off <= 0) return 0;
    FILE* f = std::fopen(_Path.c_str(), "rb");
    if (!f) return 0;
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fclose(f);
    return size > off ? uint64_t(size - off) / 8 : 0;
  }
  // Waits until the recording has passed `frame` (at most ~5 s).
  void waitFor(uint64_t frame) const {
    for (int i = 0; i < 500 && frames() < frame; ++i) sleepMs(10);
  }
  // Left and right samples of frames [from, to).
  void read(uint64_t from, uint64_t to, CSamples& left, CSamples& right) const {
    left.clear();
    right.clear();
    long off = dataOffset();
    FILE* f = std::fopen(_Path.c_str(), "rb");
    if (!f || off <= 0) {
      if (f) std::fclose(f);
      return;
    }
    std::fseek(f, off + long(from * 8), SEEK_SET);
    std::vector<float> buf(size_t(to - from) * 2);
    size_t got = std::fread(buf.data(), 8, to - from, f);
    std::fclose(f);
    for (size_t i = 0; i < got; ++i) {
      left.push_back(buf[2 * i]);
      right.push_back(buf[2 * i + 1]);
    }
  }

 private:
  // Offset of the data chunk's samples (0 while unknown).
  long dataOffset() const {
    FILE* f = _Path.empty() ? nullptr : std::fopen(_Path.c_str(), "rb");
    if (!f) return 0;
    unsigned char h[512];
    size_t n = std::fread(h, 1, sizeof h, f);
    std::fclose(f);
    size_t pos = 12;
    while (pos + 8 <= n) {
      uint32_t size;
      std::memcpy(&size, h + pos + 4, 4);
      if (std::memcmp(h + pos, "data", 4) == 0) return long(pos + 8);
      pos += 8 + size + (size & 1);
    }
    return 0;
  }
  std::string _Path;
};

// How far a DirectSound ring has played: its play cursor, followed around the
// ring.  Scenes are timed by it rather than by the wall clock, so a loaded
// machine that mixes late still plays each phase for its full length.
template <class TRing>
class CRingClock {
 public:
  explicit CRingClock(TRing* ring) : _Ring(ring) { _Last = cursor(); }
  // Bytes played since the clock was made.
  uint64_t played() {
    uint32_t c = cursor();
    _Played += c >= _Last ? c - _Last : 65536u - _Last + c;
    _Last = c;
    return _Played;
  }
  // Waits until `ms` more milliseconds were played at `rate` (16-bit mono),
  // polling often enough never to miss a turn of the ring; gives up after
  // 20 s of wall time.
  void waitPlayed(double ms, uint32_t rate = 22050) {
    uint64_t target = played() + uint64_t(ms * rate / 1000.0) * 2;
    for (int i = 0; i < 4000 && played() < target; ++i) sleepMs(5);
  }
  // Milliseconds played at `rate`.
  double ms(uint32_t rate = 22050) { return double(played()) / 2 * 1000.0 / rate; }

 private:
  uint32_t cursor() {
    unsigned long p = 0, w = 0;  // DWORD
    _Ring->GetCurrentPosition(&p, &w);
    return uint32_t(p % 65536u);
  }
  TRing* _Ring;
  uint32_t _Last = 0;
  uint64_t _Played = 0;
};

// ------------------------------------------------------------------ analysis

inline double rms(const CSamples& s, size_t from, size_t to) {
  if (to > s.size()) to = s.size();
  if (from >= to) return 0;
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(to - from));
}

// Root mean square of the samples in [from, to) that are not exactly 0: the
// level of a sound, whatever silences the sound server inserted into it.
inline double soundingRms(const CSamples& s, size_t from, size_t to) {
  if (to > s.size()) to = s.size();
  double sum = 0;
  size_t n = 0;
  for (size_t i = from; i < to; ++i)
    if (s[i] != 0.0f) {
      sum += double(s[i]) * s[i];
      n++;
    }
  return n ? std::sqrt(sum / double(n)) : 0;
}

inline double dB(double ratio) { return 20.0 * std::log10(ratio > 1e-12 ? ratio : 1e-12); }

// The span where the signal's 10 ms windows are above `threshold` rms:
// [first, last) sample indices of the first and last such windows.
struct CSpan {
  size_t First = 0, Last = 0;
  bool empty() const { return Last <= First; }
  double seconds() const { return double(Last - First) / CCapture::Rate; }
};
inline CSpan activeSpan(const CSamples& s, double threshold, size_t window = 480) {
  CSpan span;
  bool found = false;
  for (size_t i = 0; i + window <= s.size(); i += window) {
    if (rms(s, i, i + window) > threshold) {
      if (!found) span.First = i;
      found = true;
      span.Last = i + window;
    }
  }
  return span;
}

// Windows of `window` samples inside [from, to) whose rms is below `threshold`.
inline size_t quietWindows(const CSamples& s, size_t from, size_t to, double threshold, size_t window = 480) {
  size_t n = 0;
  for (size_t i = from; i + window <= to && i + window <= s.size(); i += window)
    if (rms(s, i, i + window) < threshold) n++;
  return n;
}

// Frequency from the rate of upward zero crossings, over [from, to).
inline double zeroCrossingFrequency(const CSamples& s, size_t from, size_t to) {
  if (to > s.size()) to = s.size();
  size_t first = 0, last = 0, count = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      if (!count) first = i;
      last = i;
      count++;
    }
  }
  if (count < 2) return 0;
  return double(count - 1) * CCapture::Rate / double(last - first);
}

// Amplitude of the component at `freq`: Hann-windowed transforms of 0.1 s
// windows, averaged (short windows tolerate the small rate error of the mix).
inline double toneAmplitude(const CSamples& s, size_t from, size_t to, double freq, size_t window = 4800) {
  if (to > s.size()) to = s.size();
  double sum = 0;
  int n = 0;
  for (size_t i = from; i + window <= to; i += window) {
    // A window the sound server broke with a silence tells nothing.
    size_t zeros = 0, longest = 0;
    for (size_t j = 0; j < window; ++j) longest = std::max(longest, zeros = s[i + j] == 0.0f ? zeros + 1 : 0);
    if (longest >= 16) continue;
    double re = 0, im = 0, wsum = 0;
    for (size_t j = 0; j < window; ++j) {
      double h = 0.5 - 0.5 * std::cos(2 * Pi * j / (window - 1));
      double ph = 2 * Pi * freq * double(i + j) / CCapture::Rate;
      re += s[i + j] * h * std::cos(ph);
      im += s[i + j] * h * std::sin(ph);
      wsum += h;
    }
    sum += 2 * std::sqrt(re * re + im * im) / wsum;
    n++;
  }
  return n ? sum / n : 0;
}

// Cuts out the runs of exact silence the sound server inserts when the
// player's stream runs late: zeros in the middle of sound, after which the
// sound goes on where it left off, or a little later when the server played
// its silence in place of samples that then came too late (the sound jumps
// there).  The driver's own silences come after a fade (or at the start of a
// recording) and stay.  A run is cut when the `edge` samples on both sides
// are loud, and it is at most `maxRun` samples long.  Answers the number cut;
// `joins`, when given, receives the index in the result of the first sample
// after each cut.
inline size_t spliceDropouts(CSamples& s, std::vector<size_t>* joins = nullptr, size_t minRun = 16,
                             size_t maxRun = CCapture::Rate) {
  const size_t edge = 8;
  auto loud = [&s](size_t from, size_t to) {
    float m = 0;
    for (size_t k = from; k < to; ++k) m = std::fmax(m, std::fabs(s[k]));
    return m > 0.05f;
  };
  size_t cut = 0;
  if (joins) joins->clear();
  CSamples out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] != 0.0f) {
      out.push_back(s[i++]);
      continue;
    }
    size_t j = i;
    while (j < s.size() && s[j] == 0.0f) ++j;
    size_t run = j - i;
    bool inside = i >= edge && j + edge <= s.size() && loud(i - edge, i) && loud(j, j + edge);
    if (inside && run >= minRun && run <= maxRun) {
      ++cut;
      if (joins) joins->push_back(out.size());
    } else {
      out.insert(out.end(), s.begin() + long(i), s.begin() + long(j));
    }
    i = j;
  }
  s.swap(out);
  return cut;
}

// Largest step between neighbouring samples in [from, to), leaving out the
// steps into the samples at `joins` (spliceDropouts' joins: what jumps there
// is the sound server's, which lost the samples it replaced with silence, not
// the player's).
inline double maxStep(const CSamples& s, size_t from, size_t to, const std::vector<size_t>& joins = {}) {
  if (to > s.size()) to = s.size();
  double m = 0;
  for (size_t i = from + 1; i < to; ++i)
    if (std::find(joins.begin(), joins.end(), i) == joins.end()) m = std::fmax(m, std::fabs(double(s[i]) - s[i - 1]));
  return m;
}

// Verdicts of one recorded attempt: each failed check adds a line.
class CChecks {
 public:
  void within(const std::string& what, double actual, double expected, double tolerance) {
    if (!(std::fabs(actual - expected) <= tolerance))
      add(what + ": " + std::to_string(actual) + ", expected " + std::to_string(expected) + " +- " +
          std::to_string(tolerance));
  }
  void below(const std::string& what, double actual, double limit) {
    if (!(actual < limit)) add(what + ": " + std::to_string(actual) + ", expected below " + std::to_string(limit));
  }
  void above(const std::string& what, double actual, double limit) {
    if (!(actual > limit)) add(what + ": " + std::to_string(actual) + ", expected above " + std::to_string(limit));
  }
  void between(const std::string& what, double actual, double low, double high) {
    if (!(actual >= low && actual <= high))
      add(what + ": " + std::to_string(actual) + ", expected " + std::to_string(low) + " to " + std::to_string(high));
  }
  void holds(const std::string& what, bool ok) {
    if (!ok) add(what);
  }
  bool ok() const { return _Text.empty(); }
  const std::string& text() const { return _Text; }

 private:
  void add(const std::string& line) { _Text += line + "\n"; }
  std::string _Text;
};

// Runs a recorded scene up to `attempts` times and returns the verdict of the
// last one ("" when one was clean).  A fault of the driver repeats on every
// attempt; a stall of the shared machine's mixer thread does not.
template <class F>
std::string heardCleanly(int attempts, F attempt) {
  std::string verdict;
  for (int i = 1; i <= attempts; ++i) {
    CChecks c;
    attempt(c);
    if (c.ok()) return "";
    verdict = c.text();
    std::printf("attempt %d not clean:\n%s", i, verdict.c_str());
  }
  return verdict;
}

}  // namespace QXSOUNDTEST
