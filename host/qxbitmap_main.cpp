// qxbitmap: reads a DDS or TGA file through the drivers' own readers and
// writes each decoded level as an uncompressed 32-bit TGA (top row first),
// so that engine teams see how the driver will read their pictures.
//
//   qxbitmap in.dds outdir     -> outdir/in_level0.tga, in_level1.tga, ...
//
// A missing output directory is created (with its missing parents).  Prints
// the file's format, size and level count.  Exit status: 0 written, 1 usage,
// 2 the file cannot be read or is not a picture we read, 3 the output
// directory cannot be made or an output file cannot be written.
#include <direct.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "misc/bitmap.h"
#include "misc/mem_stream.h"

using namespace QXMISC;

namespace {

bool readWholeFile(const std::string& path, std::vector<uint8>& data) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  uint8 buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) data.insert(data.end(), buf, buf + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The file name without its directories and its last extension.
std::string stemOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) name.erase(dot);
  return name.empty() ? std::string("picture") : name;
}

// One RGBA level as an uncompressed 32-bit top-left TGA.
bool writeTga(const std::string& path, const uint8* rgba, uint32 width, uint32 height) {
  uint8 header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                      static_cast<uint8>(width), static_cast<uint8>(width >> 8),
                      static_cast<uint8>(height), static_cast<uint8>(height >> 8), 32, 0x28};
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(header, 1, sizeof(header), f) == sizeof(header);
  std::vector<uint8> row(static_cast<size_t>(width) * 4);
  for (uint32 y = 0; ok && y < height; ++y) {
    const uint8* s = rgba + static_cast<size_t>(y) * width * 4;
    for (uint32 x = 0; x < width; ++x) {
      row[x * 4 + 0] = s[x * 4 + 2];
      row[x * 4 + 1] = s[x * 4 + 1];
      row[x * 4 + 2] = s[x * 4 + 0];
      row[x * 4 + 3] = s[x * 4 + 3];
    }
    ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  return std::fclose(f) == 0 && ok;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFDIR) != 0;
}

// Makes `dir` and its missing parents; false when it cannot.
bool makeDirectories(const std::string& dir) {
  std::string path = dir;
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  if (path.empty() || isDirectory(path)) return true;
  size_t slash = path.find_last_of("/\\");
  if (slash != std::string::npos && slash > 0 && path[slash - 1] != ':' && !makeDirectories(path.substr(0, slash)))
    return false;
  return _mkdir(path.c_str()) == 0 || (errno == EEXIST && isDirectory(path));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qxbitmap PICTURE.dds|PICTURE.tga OUTPUT_DIRECTORY\n");
    return 1;
  }
  const std::string input = argv[1], outDir = argv[2];
  std::vector<uint8> data;
  if (!readWholeFile(input, data) || data.empty()) {
    std::fprintf(stderr, "qxbitmap: cannot read %s\n", input.c_str());
    return 2;
  }
  if (data.size() > 0x7FFFFFFFu) {
    std::fprintf(stderr, "qxbitmap: %s is too big\n", input.c_str());
    return 2;
  }
  CBitmap bitmap;
  try {
    CMemStream stream(true);
    stream.fill(data.data(), static_cast<uint32>(data.size()));
    uint8 depth = bitmap.load(stream);
    if (depth == 0) {
      std::fprintf(stderr, "qxbitmap: %s is not a DDS or TGA picture the driver reads\n", input.c_str());
      return 2;
    }
    std::printf("%s: %s, %u x %u, %u level%s, %u bits\n", input.c_str(), CBitmap::formatName(bitmap.getPixelFormat()),
                bitmap.getWidth(), bitmap.getHeight(), bitmap.getMipMapCount(),
                bitmap.getMipMapCount() == 1 ? "" : "s", depth);
    if (!bitmap.convertToRGBA()) {
      std::fprintf(stderr, "qxbitmap: %s cannot be decoded\n", input.c_str());
      return 2;
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "qxbitmap: %s: %s\n", input.c_str(), e.what());
    return 2;
  }
  struct stat st;
  if (stat(outDir.c_str(), &st) == 0 && !isDirectory(outDir)) {
    std::fprintf(stderr, "qxbitmap: %s is not a directory\n", outDir.c_str());
    return 3;
  }
  if (!makeDirectories(outDir)) {
    std::fprintf(stderr, "qxbitmap: the output directory %s is missing and cannot be created\n", outDir.c_str());
    return 3;
  }
  const std::string stem = stemOf(input);
  for (uint32 k = 0; k < bitmap.getMipMapCount(); ++k) {
    uint32 w = bitmap.getWidth(k), h = bitmap.getHeight(k);
    if (w == 0 || h == 0 || bitmap.getPixels(k).size() < static_cast<size_t>(w) * h * 4) break;
    std::string out = outDir + "/" + stem + "_level" + std::to_string(k) + ".tga";
    if (!writeTga(out, bitmap.getPixels(k).data(), w, h)) {
      std::fprintf(stderr, "qxbitmap: cannot write %s\n", out.c_str());
      return 3;
    }
    std::printf("  level %u: %u x %u -> %s\n", k, w, h, out.c_str());
  }
  return 0;
}
