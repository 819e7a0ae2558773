// The demo's PNG writer (demo_png.h), and stb_image_write's code.
#include "host/demo_png.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace QXHOST {

bool saveFramePng(QX3D::IDriver& drv, const std::string& path, QXMISC::CBitmap& frame) {
  drv.readColorBuffer(frame);
  // This setting is global in stb_image_write and stays on for later writes too.
  stbi_flip_vertically_on_write(1);
  // Four components and a row stride of width times 4 require tightly packed RGBA pixels: 1920
  // bytes a row at width 480.
  return stbi_write_png(path.c_str(), int(frame.getWidth(0)), int(frame.getHeight(0)), 4, frame.getPixels(0).data(),
                        int(frame.getWidth(0) * 4)) != 0;
}

}  // namespace QXHOST
