// CBufferAL and the WAV reader behind CSoundDriverAL::loadWaveFile: format
// bookkeeping, duration, the assertions of fillBuffer, and WAV files good and
// damaged (built here byte by byte), over the real OpenAL.
#include "sound/openal/buffer_al.h"

#include <gtest/gtest.h>

#include <memory>

#include "sound/openal/sound_driver_al.h"
#include "sound/openal/test_support_al.h"

using namespace QXSOUND;
using namespace QXSOUNDTEST;

namespace {

// Builds WAV files in memory from nested helpers: fmt and samples make chunk bodies, chunk adds
// the header and padding, and wave wraps the result in a RIFF header. Sizes can be falsified at
// either level to imitate damage. The tests then drive buffers through a live driver, checking
// format bookkeeping and logged assertions directly, and loading by way of a file on disk.
typedef std::vector<uint8_t> Bytes;

// Appends the low byte first, as RIFF stores numbers: 22050 (0x5622) becomes 22 56 00 00.
void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

// A chunk; `declared` overrides the size written in its header.
Bytes chunk(const char* id, const Bytes& body, int64_t declared = -1) {
  // Takes exactly the four id characters, without the terminating zero, so id must have at least
  // four.
  Bytes b(id, id + 4);
  // Any negative value means the true size. The 64-bit parameter is what lets 0xFFFFFFF0 arrive as
  // a positive override instead of looking negative.
  put32(b, declared < 0 ? uint32_t(body.size()) : uint32_t(declared));
  b.insert(b.end(), body.begin(), body.end());
  // RIFF chunks start at even offsets. The pad byte is not counted in the size: a 3-byte body
  // declares 3 but takes 8 + 3 + 1 = 12 bytes in the file.
  if (body.size() & 1) b.push_back(0);
  return b;
}

Bytes fmt(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits, uint32_t blockAlign) {
  Bytes b;
  put16(b, tag);
  put16(b, channels);
  put32(b, rate);
  // Bytes per second, derived from the block alignment: 22050 * 2 = 44100 for 16-bit mono. A case
  // with alignment 0 therefore also writes a byte rate of 0.
  put32(b, rate * blockAlign);
  put16(b, blockAlign);
  put16(b, bits);
  return chunk("fmt ", b);
}

Bytes samples(size_t n) {
  Bytes b;
  // Gives 1, 38, 75 and so on, wrapping at 256, so neighbouring bytes differ and the content is
  // the same on every run.
  for (size_t i = 0; i < n; ++i) b.push_back(uint8_t(i * 37 + 1));
  return b;
}

// RIFF header over the chunks; `riffSize` overrides the size it declares.
Bytes wave(std::initializer_list<Bytes> chunks, int64_t riffSize = -1) {
  // The form type counts towards the RIFF size, so an override of 4 declares a file that ends
  // before its first chunk.
  Bytes body = {'W', 'A', 'V', 'E'};
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b = {'R', 'I', 'F', 'F'};
  put32(b, riffSize < 0 ? uint32_t(body.size()) : uint32_t(riffSize));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

class BufferAL : public ::testing::Test {
 protected:
  // The driver must be up before a test body creates buffers. Those are locals of the body, so
  // they are destroyed before this fixture's Driver.
  void SetUp() override { ASSERT_TRUE(Driver.init()); }
  CSoundDriverAL Driver;
};

TEST_F(BufferAL, FormatsFrequencyAndDuration) {
  struct Case {
    TSampleFormat Format;
    ALenum AL;
    bool Stereo;
    uint32_t Bytes, Freq;
    float Duration;
  } cases[] = {
      {Mono16, AL_FORMAT_MONO16, false, 44100, 22050, 1000.0f},
      {Mono8, AL_FORMAT_MONO8, false, 11025, 11025, 1000.0f},
      {Stereo8, AL_FORMAT_STEREO8, true, 4410, 44100, 50.0f},
      {Stereo16, AL_FORMAT_STEREO16, true, 8820, 22050, 100.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.AL);
    std::unique_ptr<IBuffer> b(Driver.createBuffer());
    // The stored format is still AL_INVALID here, so the duration is 0 without OpenAL being asked
    // for a size.
    EXPECT_EQ(b->getDuration(), 0.0f) << "no frequency yet";
    b->setFormat(c.Format, c.Freq);
    Bytes data(c.Bytes, 0x80);
    EXPECT_TRUE(b->fillBuffer(data.data(), c.Bytes));
    EXPECT_EQ(b->getSize(), c.Bytes);
    EXPECT_FLOAT_EQ(b->getDuration(), c.Duration);
    EXPECT_EQ(b->isStereo(), c.Stereo);
    // Starts from a value that is none of the expected formats, so the check below passes only if
    // getFormat really writes it.
    TSampleFormat f = TSampleFormat(-1);
    uint32_t freq = 0;
    b->getFormat(f, freq);
    EXPECT_EQ(f, c.Format);
    EXPECT_EQ(freq, c.Freq);
    EXPECT_FALSE(b->checkCapability());
  }
}

TEST_F(BufferAL, BadFormatsAndUploadsReportAndAreRefused) {
  // Collects the assertion texts. A failed assertion is only logged here and the call carries on,
  // which is why the return values can be tested too.
  CCaptureLog asserts(QXMISC::AssertLog);
  std::unique_ptr<IBuffer> b(Driver.createBuffer());
  uint8_t data[4] = {0};
  EXPECT_FALSE(b->fillBuffer(data, sizeof(data))) << "no format: OpenAL refuses";
  EXPECT_FALSE(b->fillBuffer(nullptr, 0));
  // A value outside the four formats stores AL_INVALID, yet the frequency is kept, as the 22050
  // read back below shows.
  b->setFormat(TSampleFormat(7), 22050);
  EXPECT_EQ(b->getDuration(), 0.0f);
  TSampleFormat f = Stereo8;
  uint32_t freq = 0;
  b->getFormat(f, freq);
  EXPECT_EQ(f, Stereo8) << "left untouched";
  EXPECT_EQ(freq, 22050u);
  // In call order: the first upload has data but no format and logs one line; the second also has
  // a null source and logs two. getDuration adds none, since it returns 0 for an invalid format
  // without reporting.
  std::vector<std::string> expected = {
      "\"(_SampleFormat != AL_INVALID) && (_Frequency != 0 )\" \n",
      "\"src != NULL\" \n",
      "\"(_SampleFormat != AL_INVALID) && (_Frequency != 0 )\" \n",
      "STOP\n",  // setFormat(7)
      "STOP\n",  // getFormat of the invalid format
  };
  EXPECT_EQ(asserts.Cap.Lines, expected);
}

TEST_F(BufferAL, ReservedOperationsAreNotSupported) {
  std::unique_ptr<IBuffer> b(Driver.createBuffer());
  for (auto op : {&IBuffer::reservedOperationA, &IBuffer::reservedOperationB}) {
    try {
      (b.get()->*op)();
      ADD_FAILURE() << "no exception";
    } catch (const ESoundDriverNotSupp& e) {
      EXPECT_STREQ(e.what(), "Operation not supported by sound driver");
    }
  }
}

TEST(SoundNameTest, FileNameWithoutDirectoryAndExtension) {
  struct Case {
    const char* Path;
    const char* Name;
  } cases[] = {
      {"sounds/fx/door.wav", "door"},  {"C:\\snd\\step.left.wav", "step.left"},
      {"a\\b/c\\d.wav", "c\\d"},        {"pack@boom.wav", "boom"},
      {"plain", "plain"},               {"dir.v2/noext", "noext"},
  };
  // The cases fix the precedence: a forward slash wins over a backslash, so "a\b/c\d.wav" keeps
  // "c\d", and only the last extension is dropped.
  for (const Case& c : cases) EXPECT_EQ(soundNameOf(c.Path), c.Name) << c.Path;
}

// Every file is written to disk and loaded through the driver.  Damaged ones
// give false or the whole blocks really present, never a crash or bytes that
// were not in the file.
TEST_F(BufferAL, LoadsWaveFilesAndSurvivesDamagedOnes) {
  // Size is what OpenAL should hold after loading, not what the header declares: 10 bytes of
  // Stereo16 leave two whole 4-byte blocks, so 8. Freq and Size are not compared when Loads is
  // false.
  struct Case {
    const char* Name;
    Bytes File;
    bool Loads;
    TSampleFormat Format;
    uint32_t Freq, Size;
  } cases[] = {
      {"mono16", wave({fmt(1, 1, 22050, 16, 2), chunk("data", samples(8))}), true, Mono16, 22050, 8},
      {"stereo8", wave({fmt(1, 2, 11025, 8, 2), chunk("data", samples(6))}), true, Stereo8, 11025, 6},
      {"stereo16", wave({fmt(1, 2, 8000, 16, 4), chunk("data", samples(8))}), true, Stereo16, 8000, 8},
      {"odd chunk before data", wave({fmt(1, 1, 8000, 8, 1), chunk("LIST", samples(3)), chunk("data", samples(5))}),
       true, Mono8, 8000, 5},
      {"chunks after data", wave({fmt(1, 1, 8000, 8, 1), chunk("data", samples(3)), chunk("cue ", samples(4))}),
       true, Mono8, 8000, 3},
      {"block align 0", wave({fmt(1, 1, 22050, 16, 0), chunk("data", samples(8))}), true, Mono16, 22050, 8},
      {"partial last block", wave({fmt(1, 2, 22050, 16, 4), chunk("data", samples(10))}), true, Stereo16, 22050, 8},
      {"data longer than the file", wave({fmt(1, 1, 22050, 16, 2), chunk("data", samples(10), 1000)}), true, Mono16,
       22050, 10},
      {"data size near 4 GB", wave({fmt(1, 1, 22050, 16, 2), chunk("data", samples(4), 0xFFFFFFF0u)}), true, Mono16,
       22050, 4},
      {"24-bit samples OpenAL refuses as 16-bit", wave({fmt(1, 1, 22050, 24, 3), chunk("data", samples(9))}), false,
       Mono16, 0, 0},
      {"data before fmt", wave({chunk("data", samples(8)), fmt(1, 1, 22050, 16, 2)}), false, Mono16, 0, 0},
      {"not PCM", wave({fmt(3, 1, 22050, 32, 4), chunk("data", samples(8))}), false, Mono16, 0, 0},
      {"no channels nor bits", wave({fmt(1, 0, 22050, 0, 0), chunk("data", samples(8))}), false, Mono16, 0, 0},
      {"fmt chunk too short", wave({chunk("fmt ", samples(8)), chunk("data", samples(8))}), false, Mono16, 0, 0},
      {"empty data", wave({fmt(1, 1, 22050, 16, 2), chunk("data", Bytes())}), false, Mono16, 0, 0},
      {"RIFF size too small", wave({fmt(1, 1, 22050, 16, 2), chunk("data", samples(8))}, 4), false, Mono16, 0, 0},
      {"header only", wave({}), false, Mono16, 0, 0},
      {"cut in a chunk header", Bytes({'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm'}), false,
       Mono16, 0, 0},
      {"empty file", Bytes(), false, Mono16, 0, 0},
  };
  // One path is rewritten for each case, so every loaded buffer is expected to carry the same
  // name.
  const std::string path = capturePath() + ".case.wav";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    writeFile(path, c.File);
    std::unique_ptr<IBuffer> b(Driver.createBuffer());
    ASSERT_EQ(Driver.loadWaveFile(b.get(), path.c_str()), c.Loads);
    if (!c.Loads) {
      // A refused file must leave the buffer without data, not partly filled.
      EXPECT_EQ(b->getSize(), 0u);
      continue;
    }
    TSampleFormat f;
    uint32_t freq;
    b->getFormat(f, freq);
    EXPECT_EQ(f, c.Format);
    EXPECT_EQ(freq, c.Freq);
    EXPECT_EQ(b->getSize(), c.Size);
    EXPECT_EQ(b->getName(), soundNameOf(path));
  }
  std::unique_ptr<IBuffer> b(Driver.createBuffer());
  EXPECT_FALSE(Driver.loadWaveFile(b.get(), (path + ".missing").c_str()));
  // A null path has to be refused by return value, like a missing file, and not by a crash.
  EXPECT_FALSE(Driver.loadWaveFile(b.get(), nullptr));
}

}  // namespace
