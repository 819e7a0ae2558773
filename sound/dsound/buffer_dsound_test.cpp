// CBufferDSound's WAV reader: the four accepted layouts, every rejected file
// with its message (truncated, wrong sizes, compressed, odd layouts), and the
// name taken from the file name.
#include <gtest/gtest.h>

#include "sound/dsound/buffer_dsound.h"
#include "sound/dsound/test_audio.h"

using namespace QXSOUND;
using namespace QXSOUNDTEST;

namespace {

// Checks the WAV loader by writing small files to a temporary path and reading them back with
// CBufferDSound. wavImage builds the bytes from a CWavSpec, and the cases alter a field of the
// spec or patch the finished image. readError loads one such file into a new buffer and returns
// the text of the exception, or an empty string if the load succeeded. The remaining tests cover
// accepted layouts, data sizes that disagree with the file, and names.
std::string readError(const std::string& bytes, const char* name) {
  std::string path = tempPath(name);
  writeFile(path, bytes);
  CBufferDSound b;
  try {
    b.readWaveFile(path.c_str());
  } catch (const ESoundDriver& e) {
    EXPECT_EQ(b.getSize(), 0u) << "a failed read keeps no data";
    return e.what();
  }
  return "";
}

TEST(WaveFile, AcceptedLayoutsGiveFormatSizeAndDuration) {
  struct {
    uint16_t Channels, Bits;
    uint32_t Rate, Bytes;
    TSampleFormat Format;
    float DurationMs;
    bool Stereo;
  } cases[] = {
      {1, 16, 22050, 44100, Mono16, 1000, false},
      {2, 16, 44100, 176400, Stereo16, 1000, true},
      {1, 8, 11025, 11025, Mono8, 1000, false},
      {2, 8, 22050, 22050, Stereo8, 500, true},
  };
  for (const auto& c : cases) {
    CWavSpec w;
    w.Channels = c.Channels;
    w.Bits = c.Bits;
    w.Rate = c.Rate;
    // Bytes per sample frame, for example 2 * 16 / 8 = 4 for 16-bit stereo.
    w.BlockAlign = uint16_t(c.Channels * c.Bits / 8);
    w.Data.assign(c.Bytes, '\x11');
    std::string path = tempPath("qx_layout.wav");
    writeFile(path, wavImage(w));
    CBufferDSound b;
    // Stops the test on failure, because the data is indexed below and must exist.
    ASSERT_TRUE(b.readWaveFile(path.c_str()));
    TSampleFormat f;
    uint32_t rate;
    b.getFormat(f, rate);
    EXPECT_EQ(f, c.Format);
    EXPECT_EQ(rate, c.Rate);
    EXPECT_EQ(b.getSize(), c.Bytes);
    EXPECT_FLOAT_EQ(b.getDuration(), c.DurationMs);
    EXPECT_EQ(b.isStereo(), c.Stereo);
    // Looks at the last byte to show that the data was filled to its end.
    EXPECT_EQ(b.getData()[c.Bytes - 1], 0x11);
    EXPECT_FALSE(b.fillBuffer(nullptr, 0));
    EXPECT_FALSE(b.checkCapability());
  }
}

TEST(WaveFile, BadFilesThrowTheirMessage) {
  CWavSpec good;
  good.Data.assign(1000, '\x22');
  std::string goodImage = wavImage(good);
  // The patched offsets follow the header layout: the form type is at 8, the first chunk's id at
  // 12, its body at 20 and the next chunk's id at 36. Cutting at 30 therefore leaves 10 bytes of
  // the 16-byte format body.
  struct {
    const char* Name;
    std::string Bytes;
    const char* Message;
  } cases[] = {
      {"empty file", "", "Not a WAVE file"},
      {"other RIFF form", [&] { std::string s = goodImage; s.replace(8, 4, "AVI "); return s; }(),
       "Not a WAVE file"},
      {"header cut inside the format", goodImage.substr(0, 30), "Read failed"},
      {"no format chunk", [&] { std::string s = goodImage; s.replace(12, 4, "junk"); return s; }(),
       "Couldn't find the format chunk"},
      {"format chunk of 14 bytes", [] { CWavSpec w; w.FmtSize = 14; w.Data = "ab"; return wavImage(w); }(),
       "Invalid format chunk size"},
      {"compressed", [] { CWavSpec w; w.Tag = 2; w.Data = "ab"; return wavImage(w); }(), "Unsupported sample format"},
      {"24-bit", [] { CWavSpec w; w.Bits = 24; w.Data = "abc"; return wavImage(w); }(), "Unsupported sample size"},
      {"4 channels", [] { CWavSpec w; w.Channels = 4; w.Data = "abcd"; return wavImage(w); }(),
       "Unsupported number of channels"},
      {"no channel", [] { CWavSpec w; w.Channels = 0; w.Data = "ab"; return wavImage(w); }(),
       "Unsupported number of channels"},
      {"no data chunk", [&] { std::string s = goodImage; s.replace(36, 4, "list"); return s; }(),
       "Read to set the read position"},
  };
  // A file that was wrongly accepted fails here too, since readError then returns an empty string,
  // which matches none of the messages.
  for (const auto& c : cases) EXPECT_EQ(readError(c.Bytes, "qx_bad.wav"), c.Message) << c.Name;
  // The missing file needs its own try block because readError creates the file it reads.
  CBufferDSound b;
  try {
    b.readWaveFile("Z:\\no\\such\\file.wav");
    FAIL();
  } catch (const ESoundDriver& e) {
    EXPECT_STREQ(e.what(), "Failed to open the file");
  }
}

TEST(WaveFile, OddButReadableFilesLoadSafely) {
  // A data chunk that claims more than the file holds keeps what is there,
  // in whole sample frames, and allocates nothing more.
  struct {
    const char* Name;
    // The size written in the chunk header, Present being the bytes that really follow it. With
    // two-byte Mono16 frames, 101 bytes present leave 100 kept, as the last byte is half a sample.
    uint32_t Claimed;
    size_t Present;
    uint32_t Kept;
  } claims[] = {
      {"cut file", 400, 100, 100},
      {"cut inside a sample", 400, 101, 100},
      {"impossible size", 0xFFFFFFF0u, 6, 6},
  };
  std::string path = tempPath("qx_trunc.wav");
  // One buffer serves all the loads in this test, so each load must also replace the data of the
  // one before.
  CBufferDSound b;
  for (const auto& c : claims) {
    CWavSpec w;
    w.Data = std::string(c.Present, '\x33');
    // Overrides the size in the data chunk's header without changing the bytes written.
    w.DataSizeField = c.Claimed;
    writeFile(path, wavImage(w));
    ASSERT_TRUE(b.readWaveFile(path.c_str())) << c.Name;
    // The size must be right before the next line uses Kept - 1 as an index.
    ASSERT_EQ(b.getSize(), c.Kept) << c.Name;
    EXPECT_EQ(b.getData()[c.Kept - 1], 0x33) << c.Name;
  }

  // A zero block align is not used by the reader: the layout comes from the
  // channel count and sample size.
  CWavSpec zeroAlign;
  zeroAlign.BlockAlign = 0;
  zeroAlign.Data = "abcd";
  writeFile(path, wavImage(zeroAlign));
  ASSERT_TRUE(b.readWaveFile(path.c_str()));
  TSampleFormat f;
  uint32_t rate;
  b.getFormat(f, rate);
  EXPECT_EQ(f, Mono16);
  EXPECT_EQ(b.getSize(), 4u);

  // An empty data chunk gives an empty buffer.
  CWavSpec empty;
  writeFile(path, wavImage(empty));
  ASSERT_TRUE(b.readWaveFile(path.c_str()));
  // The last byte is not examined here, as there is none to index.
  EXPECT_EQ(b.getSize(), 0u);
  EXPECT_FLOAT_EQ(b.getDuration(), 0.0f);
}

TEST(WaveFile, NameIsTheFileNameWithoutDirectoryAndExtension) {
  struct {
    const char* File;
    const char* Name;
  } cases[] = {
      {"c:\\sounds\\door open.wav", "door open"},
      {"data/a.b/c.wav", "c"},
      {"pack@engine.wav", "engine"},
      {"noext", "noext"},
      {"dir/with.dot/noext", "noext"},
      {"twice.tar.wav", "twice.tar"},
  };
  // nameFromFileName is static and works on the text alone, so none of these files has to exist.
  for (const auto& c : cases) EXPECT_EQ(CBufferDSound::nameFromFileName(c.File), c.Name) << c.File;
  CWavSpec w;
  w.Data = "ab";
  std::string path = tempPath("qx named.wav");
  writeFile(path, wavImage(w));
  CBufferDSound b;
  // Loads through a full path to show that readWaveFile sets the name itself, with directory and
  // extension removed and the space kept.
  b.readWaveFile(path.c_str());
  EXPECT_EQ(b.getName(), "qx named");
}

}  // namespace
