/*
 * Builds a texture's picture from a block of memory that it owns or borrows. setPointer() records
 * the block and clears the generated flag, and the next generate() decodes it as a file or copies
 * it as raw pixels. Both paths end in the placeholder when they fail, so a bad block still leaves
 * a picture. The block must stay valid until generation has read it.
 */
#include "3d/texture_mem.h"

#include <algorithm>
#include <cstring>

#include "misc/debug.h"
#include "misc/log.h"
#include "misc/mem_stream.h"

namespace QX3D {

using QXMISC::CBitmap;

CTextureMem::CTextureMem()
    : _MemData(nullptr), _MemLength(0), _DeleteData(false), _IsFile(false), _AllowDegradation(false),
      _RawFormat(CBitmap::RGBA), _RawWidth(0), _RawHeight(0) {}

CTextureMem::~CTextureMem() { freeData(); }

void CTextureMem::freeData() {
  if (_DeleteData) delete[] _MemData;
  _MemData = nullptr;
  _MemLength = 0;
  _DeleteData = false;
}

void CTextureMem::setPointer(uint8_t* data, uint32_t length, bool deleteData, bool isFile, uint32_t width,
                             uint32_t height, uint32_t rawFormat) {
  // Passing the current pointer again frees nothing, so a block can be given a new description or
  // a new owner without being lost.
  if (data != _MemData) freeData();
  _MemData = data;
  _MemLength = data ? length : 0;
  _DeleteData = deleteData;
  _IsFile = isFile;
  _RawWidth = width;
  _RawHeight = height;
  _RawFormat = rawFormat;
  // A picture generated from the previous block must not survive it.
  _DirtyRects.clear();
  _Modified = true;
  _Generated = false;
}

std::string CTextureMem::getShareName() const {
  // The assertion only reports; execution goes on and the empty name is returned.
  qxAssert(!_ShareName.empty());
  return _ShareName;
}

void CTextureMem::doGenerate() {
  if (!_MemData) {
    makePlaceholder();
    return;
  }
  if (_IsFile)
    generateFromFile();
  else
    generateFromRaw();
}

void CTextureMem::generateFromFile() {
  QXMISC::CMemStream f(true);
  f.fill(_MemData, _MemLength);
  try {
    // Nonzero means a picture was read. Zero falls through to the last warning, while damaged data
    // arrives as an exception.
    if (load(f) != 0) return;
  } catch (const QXMISC::Exception& e) {
    qxWarning("CTextureMem: the image file in memory cannot be read (%s)", e.what());
    makePlaceholder();
    return;
  }
  qxWarning("CTextureMem: %u bytes in memory hold no DDS or TGA picture", unsigned(_MemLength));
  makePlaceholder();
}

void CTextureMem::generateFromRaw() {
  // The check comes before the cast, so resize() receives only known pixel formats.
  if (_RawFormat >= CBitmap::ModeCount) {
    qxWarning("CTextureMem: unknown raw pixel format %u", unsigned(_RawFormat));
    makePlaceholder();
    return;
  }
  try {
    resize(_RawWidth, _RawHeight, static_cast<QXMISC::sint32>(_RawFormat));
  } catch (const QXMISC::Exception& e) {
    qxWarning("CTextureMem: raw picture of %u x %u cannot be held (%s)", unsigned(_RawWidth), unsigned(_RawHeight),
              e.what());
    makePlaceholder();
    return;
  }
  // Taken after resize(), which sets the size of this level. For 2 x 2 RGBA it has 16 bytes, so a
  // 6-byte block fills the first 6.
  std::vector<uint8_t>& level = getPixels(0);
  // Never more than the picture holds, nor than the block has.
  size_t n = std::min<size_t>(level.size(), _MemLength);
  if (n) std::memcpy(level.data(), _MemData, n);
  // The smaller levels are derived from level 0, so the copy has to be complete.
  buildMipMaps();
}

void CTextureMem::serialize(QXMISC::IStream& /*f*/) { qxStop(); }

}  // namespace QX3D
