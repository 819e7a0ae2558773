// RIFF WAVE reading for the OpenAL buffers.
#include "sound/openal/wave_file_al.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace QXSOUND {

namespace {

// Walks the chunks of a RIFF WAVE file and collects format, frequency and sample bytes in a
// CWaveData. The overload taking a name opens and closes the file around the one taking a FILE,
// which does the walking. readFormat must succeed before readData accepts anything, so samples
// placed ahead of their fmt chunk are skipped. Failures are not reported separately; they show as
// a result without samples.
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

const uint32_t PcmTag = 1;
// Lies outside the 16-bit range of a real tag, so it can only mean that no format was read.
const uint32_t NoTag = 0xFFFFFFFF;

struct CWaveParse {
  std::FILE* File;
  int64_t Length;
  uint32_t FormatTag = NoTag;
  uint32_t BlockAlign = 0;
  CWaveData Out;
};

void readFormat(CWaveParse& p, uint32_t size) {
  uint8_t fmt[16];
  if (size < sizeof(fmt) || std::fread(fmt, 1, sizeof(fmt), p.File) != sizeof(fmt)) return;
  p.FormatTag = le16(fmt);
  if (p.FormatTag != PcmTag) return;
  uint32_t channels = le16(fmt + 2);
  uint32_t bits = le16(fmt + 14);
  bool stereo = channels != 1;
  bool eightBit = bits == 8;
  p.Out.Format = stereo ? (eightBit ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16)
                        : (eightBit ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16);
  p.Out.Frequency = le32(fmt + 4);
  p.BlockAlign = le16(fmt + 12);
  // Fallback for a header with zero alignment: 2 channels of 16 bits give 2 * 2 = 4 bytes.
  if (p.BlockAlign == 0) p.BlockAlign = channels * ((bits + 7) / 8);
}

void readData(CWaveParse& p, int64_t start, uint32_t size) {
  if (p.FormatTag != PcmTag || p.BlockAlign == 0) return;
  int64_t present = p.Length - start;
  // Limits the claimed size to what the file holds: a chunk claiming 1000 bytes with 600 left
  // yields 600.
  uint64_t avail = present < int64_t(size) ? uint64_t(present > 0 ? present : 0) : size;
  // Drops a trailing partial block: 1002 bytes at 4 per block make 250 blocks.
  uint32_t blocks = uint32_t(avail / p.BlockAlign);
  p.Out.Size = 0;
  p.Out.Data.clear();
  try {
    p.Out.Data.assign(size_t(blocks) * p.BlockAlign + 31, 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  size_t got = std::fread(p.Out.Data.data(), p.BlockAlign, blocks, p.File);
  p.Out.Size = uint32_t(got * p.BlockAlign);
  // Clears whatever a short read left behind, so the 31 bytes kept after the samples are zero.
  std::memset(p.Out.Data.data() + p.Out.Size, 0, p.Out.Data.size() - p.Out.Size);
  p.Out.Data.resize(size_t(p.Out.Size) + 31);
}

}  // namespace

CWaveData readWaveFileAL(const char* fileName) {
  if (!fileName) return CWaveData();
  std::FILE* file = std::fopen(fileName, "rb");
  if (!file) return CWaveData();
  CWaveData out = readWaveFileAL(file);
  std::fclose(file);
  return out;
}

// The caller keeps ownership of the file and must close it.
CWaveData readWaveFileAL(std::FILE* file) {
  CWaveParse p;
  p.File = file;
  std::fseek(p.File, 0, SEEK_END);
  p.Length = std::ftell(p.File);
  std::fseek(p.File, 0, SEEK_SET);

  uint8_t riff[12];
  if (std::fread(riff, 1, sizeof(riff), p.File) == sizeof(riff)) {
    uint32_t riffSize = le32(riff + 4);
    // The RIFF size includes the 4-byte form type already read, hence the subtraction.
    int64_t left = int64_t(riffSize) + (riffSize & 1) - 4;
    int64_t pos = sizeof(riff);
    uint8_t header[8];
    while (left > 0 && std::fread(header, 1, sizeof(header), p.File) == sizeof(header)) {
      uint32_t size = le32(header + 4);
      int64_t start = pos + 8;
      if (std::memcmp(header, "fmt ", 4) == 0)
        readFormat(p, size);
      else if (std::memcmp(header, "data", 4) == 0)
        readData(p, start, size);
      // Chunks are padded to even length, so a 5-byte chunk occupies 6.
      int64_t padded = int64_t(size) + (size & 1);
      pos = start + padded;
      left -= padded + 8;
      if (pos >= p.Length || std::fseek(p.File, long(pos), SEEK_SET) != 0) break;
    }
  }
  if (p.Out.Size == 0) p.Out.Data.clear();
  return p.Out;
}

}  // namespace QXSOUND
