// The RIFF WAVE reader of the OpenAL driver: PCM data with its OpenAL format
// and sample rate.
//
// Chunks are walked in order ("fmt ", "data", others skipped, odd sizes
// padded); identifiers of the RIFF header are not checked.  Only PCM (format
// tag 1) is read: mono when the format has one channel and stereo otherwise,
// 8-bit when it has 8 bits per sample and 16-bit otherwise.  A data chunk
// before any PCM "fmt " chunk is not loaded.
//
// Damaged files never read out of bounds: the data is cut to the whole blocks
// present in the file, a format chunk shorter than 16 bytes is skipped, and a
// PCM format whose block align is 0 takes channels x bytes per sample.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include <AL/al.h>

namespace QXSOUND {

struct CWaveData {
  ALenum Format = AL_FORMAT_MONO16;
  uint32_t Frequency = 22050;
  uint32_t Size = 0;           // bytes of sample data; 0: no data
  std::vector<uint8_t> Data;   // Size bytes followed by 31 zero bytes
  bool hasData() const { return Size != 0; }
};

// Reads fileName; a null name or a file that cannot be opened gives the
// defaults (no data).
CWaveData readWaveFileAL(const char* fileName);
// The same from an open file, read from its start (the file stays open).
CWaveData readWaveFileAL(std::FILE* file);

}  // namespace QXSOUND
