// The demo's pictures: the frame a driver shows, read back and written as a
// PNG file (stb_image_write, from Debian's libstb-dev).
#pragma once
#include <string>

#include "3d/driver.h"
#include "misc/bitmap.h"

namespace QXHOST {

// Reads the driver's colour buffer into `frame` and writes it to `path`, top
// row first (OpenGL gives the bottom row first); false when the file cannot
// be written.
bool saveFramePng(QX3D::IDriver& drv, const std::string& path, QXMISC::CBitmap& frame);
inline bool saveFramePng(QX3D::IDriver& drv, const std::string& path) {
  QXMISC::CBitmap frame;
  return saveFramePng(drv, path, frame);
}

}  // namespace QXHOST
