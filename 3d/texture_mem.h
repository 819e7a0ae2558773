// CTextureMem: a texture whose picture comes from a memory block, either raw
// pixels (RGBA or Luminance, of a given size) or an image file held in memory
// (DDS or TGA, read with the bitmap readers).
//
// The block is owned (freed with delete[] when replaced or when the texture
// dies) or borrowed (it must outlive the texture).  A texture with a share
// name shares its driver record with every texture of the same name.  Without
// data the texture generates the placeholder picture; so does a file the
// readers cannot read (with a warning), and raw data shorter than its picture
// leaves the missing texels black.
//
// Lacks: serialization (a memory block has no stream form: it reports "STOP").
#pragma once
#include <cstdint>
#include <string>

#include "3d/texture.h"

namespace QX3D {

class CTextureMem : public ITexture {
 public:
  CTextureMem();
  ~CTextureMem() override;
  CTextureMem(const CTextureMem&) = delete;
  CTextureMem& operator=(const CTextureMem&) = delete;

  // Frees the previous block when owned, stores the new one and its
  // description, and marks the texture for a new generation and upload.
  // `rawFormat` (a CBitmap pixel format) and the size describe raw data only.
  void setPointer(uint8_t* data, uint32_t length, bool deleteData, bool isFile, uint32_t width = 0,
                  uint32_t height = 0, uint32_t rawFormat = QXMISC::CBitmap::RGBA);
  uint8_t* getPointer() const { return _MemData; }
  uint32_t getLength() const { return _MemLength; }
  bool isFile() const { return _IsFile; }
  void setShareName(const std::string& name) { _ShareName = name; }
  void setAllowDegradation(bool allow) { _AllowDegradation = allow; }

  bool supportsSharing() const override { return !_ShareName.empty(); }
  // Asserts that the texture has a share name.
  std::string getShareName() const override;
  bool allowDegradation() const override { return _AllowDegradation; }
  void doGenerate() override;
  std::string getClassName() override { return "CTextureMem"; }
  void serialize(QXMISC::IStream& f) override;

  uint8_t* _MemData;
  uint32_t _MemLength;
  bool _DeleteData;
  bool _IsFile;
  bool _AllowDegradation;
  std::string _ShareName;
  uint32_t _RawFormat;
  uint32_t _RawWidth, _RawHeight;

 private:
  void freeData();
  void generateFromFile();
  void generateFromRaw();
};

}  // namespace QX3D
