// Zip archives (pk3) and the game folder: central directory, local headers,
// stored and deflated entries.  Every offset and size is checked against the
// archive's bytes before it is used.
//
// Lacks: zip64 and the data descriptor's sizes (the central directory's are
// used, as every reader does).
#include "host/level_archive.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <zlib.h>

namespace QXHOST {

namespace {

// Building the value from single bytes works at unaligned addresses and on either byte order: 50
// 4b 05 06 reads as 0x06054b50.
uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

const uint32_t EndOfDirectorySig = 0x06054b50, DirectorySig = 0x02014b50, LocalSig = 0x04034b50;
const size_t EndOfDirectorySize = 22, DirectoryEntrySize = 46, LocalHeaderSize = 30;
// No file of a game folder comes near this; a larger size is damage.
const uint32_t MaxEntrySize = 256u << 20;

// The entry's CRC-32 against its contents; a damaged entry reads as empty.
bool checkCrc(const CZipArchive::CEntry& entry, std::vector<uint8_t>& contents) {
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), contents.data(), uInt(contents.size()));
  if (crc == entry.Crc) return true;
  contents.clear();
  return false;
}

}  // namespace

// Keeps only the path, the size and the directory; readAt reopens the file for each read. The file
// must therefore stay in place and unchanged while the archive is in use. Opening at the end makes
// tellg give the size.
bool CZipArchive::open(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    _Error = "cannot open " + path;
    return false;
  }
  _Path = path;
  _Bytes.clear();
  _Size = uint64_t(in.tellg());
  _Entries.clear();
  if (!readDirectory()) {
    _Error = path + ": " + _Error;
    return false;
  }
  return true;
}

bool CZipArchive::openBytes(std::vector<uint8_t> bytes) {
  // The empty path is what tells readAt to serve from _Bytes instead of a file.
  _Path.clear();
  _Bytes = std::move(bytes);
  _Size = _Bytes.size();
  _Entries.clear();
  return readDirectory();
}

bool CZipArchive::readAt(uint64_t offset, size_t size, std::vector<uint8_t>& out) const {
  out.clear();
  // Testing the offset first keeps the subtraction from wrapping. With 100 bytes, offset 90 and
  // size 20, 20 exceeds the remaining 10 and the read is refused.
  if (offset > _Size || size > _Size - offset) return false;
  if (_Path.empty()) {
    out.assign(_Bytes.begin() + ptrdiff_t(offset), _Bytes.begin() + ptrdiff_t(offset + size));
    return true;
  }
  std::ifstream in(_Path, std::ios::binary);
  out.resize(size);
  in.seekg(std::streamoff(offset));
  return in.read(reinterpret_cast<char*>(out.data()), std::streamsize(size)) && true;
}

bool CZipArchive::readDirectory() {
  if (_Size < EndOfDirectorySize) {
    _Error = "too short for a zip archive";
    return false;
  }
  // The end record sits behind at most 65535 bytes of comment.
  const uint64_t tailStart = _Size > EndOfDirectorySize + 65535 ? _Size - EndOfDirectorySize - 65535 : 0;
  // For a 100000-byte archive tailStart is 34443, so the tail holds 65557 bytes: the longest
  // comment plus the 22-byte record.
  std::vector<uint8_t> tail;
  if (!readAt(tailStart, size_t(_Size - tailStart), tail)) {
    _Error = "cannot read the archive";
    return false;
  }
  size_t end = tail.size() - EndOfDirectorySize;
  // Searches backwards from the last place a whole record fits, so the signature nearest the end
  // wins. The zero test must come before the decrement, as end is unsigned and would wrap.
  while (le32(&tail[end]) != EndOfDirectorySig) {
    if (end == 0) {
      _Error = "no end of central directory";
      return false;
    }
    --end;
  }
  const uint8_t* e = &tail[end];
  const uint32_t count = le16(e + 10), size = le32(e + 12), offset = le32(e + 16);
  std::vector<uint8_t> dir;
  // The directory has to end at or before the end record, whose archive offset is tailStart + end.
  // The sum is taken in 64 bits because two 32-bit fields can overflow.
  if (uint64_t(offset) + size > tailStart + end || !readAt(offset, size, dir)) {
    _Error = "central directory outside the archive";
    return false;
  }
  size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (at + DirectoryEntrySize > dir.size() || le32(&dir[at]) != DirectorySig) {
      _Error = "damaged central directory";
      return false;
    }
    const uint8_t* d = &dir[at];
    const uint32_t nameLength = le16(d + 28), extra = le16(d + 30), comment = le16(d + 32);
    // Name, extra field and comment follow the fixed part, so records vary in length: a 10-byte
    // name with neither of the others puts the next one 56 bytes on. Checking next here also
    // covers the name copied below.
    const size_t next = at + DirectoryEntrySize + nameLength + extra + comment;
    if (next > dir.size()) {
      _Error = "damaged central directory";
      return false;
    }
    CEntry entry;
    entry.Method = uint16_t(le16(d + 10));
    entry.Crc = le32(d + 16);
    entry.CompressedSize = le32(d + 20);
    entry.Size = le32(d + 24);
    entry.LocalHeader = le32(d + 42);
    entry.Name.assign(reinterpret_cast<const char*>(d + DirectoryEntrySize), nameLength);
    _Entries.push_back(entry);
    at = next;
  }
  return true;
}

bool CZipArchive::read(const CEntry& entry, std::vector<uint8_t>& out) const {
  out.clear();
  std::vector<uint8_t> header, data;
  if (!readAt(entry.LocalHeader, LocalHeaderSize, header) || le32(header.data()) != LocalSig) return false;
  // The local header has its own name and extra lengths, which may differ from the directory's, so
  // the data start is computed from these. A header at 1000 with a 12-byte name and no extra field
  // gives 1042.
  const uint64_t start = uint64_t(entry.LocalHeader) + LocalHeaderSize + le16(&header[26]) + le16(&header[28]);
  if (entry.Method == 0 && entry.CompressedSize != entry.Size) return false;
  if (entry.Method != 0 && entry.Method != 8) return false;
  // Must precede the resize below, or a damaged size field could demand almost 4 GB.
  // CompressedSize needs no such limit, since readAt checks it against the archive before
  // allocating.
  if (entry.Size > MaxEntrySize) return false;
  if (!readAt(start, entry.CompressedSize, data)) return false;
  if (entry.Method == 0) {
    out.swap(data);
    return checkCrc(entry, out);
  }
  out.resize(entry.Size);
  // An empty vector may give a null data pointer, which inflate rejects as output, so an empty
  // deflated entry finishes here.
  if (entry.Size == 0) return true;
  // Raw deflate data (no zlib header): negative window bits.
  z_stream z = {};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
    out.clear();
    return false;
  }
  z.next_in = data.data();
  z.avail_in = uInt(data.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  // Input and output are both complete, so one call must finish the stream. Contents longer than
  // entry.Size run out of room before Z_STREAM_END, and shorter ones fail the total_out
  // comparison.
  const int r = inflate(&z, Z_FINISH);
  const bool whole = r == Z_STREAM_END && z.total_out == entry.Size;
  inflateEnd(&z);
  if (!whole) out.clear();
  return whole && checkCrc(entry, out);
}

// Changes ASCII letters only, independent of the locale; other bytes pass through. Index keys and
// lookups both go through it, which makes names case-insensitive.
std::string CGameFiles::lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

bool CGameFiles::openFolder(const std::string& folder) {
  std::vector<std::string> paths;
  std::error_code ec;
  for (const auto& f : std::filesystem::directory_iterator(folder, ec))
    if (lower(f.path().extension().string()) == ".pk3") paths.push_back(f.path().string());
  // Directory iteration has no defined order; sorting fixes which archive is indexed last and so
  // wins a shared name.
  std::sort(paths.begin(), paths.end());
  if (paths.empty()) {
    _Error = "no pk3 archive in " + folder;
    return false;
  }
  for (const std::string& p : paths) {
    std::unique_ptr<CZipArchive> a(new CZipArchive);
    if (!a->open(p)) {
      _Error = a->error();
      return false;
    }
    const size_t index = _Archives.size();
    // Assignment replaces an earlier entry of the same name: with a.pk3 and b.pk3 both holding
    // x.cfg, the one in b.pk3 is read. The index stores positions, so _Archives must keep its
    // order.
    for (size_t e = 0; e < a->entries().size(); ++e) _Index[lower(a->entries()[e].Name)] = std::make_pair(index, e);
    _Archives.push_back(std::move(a));
  }
  return true;
}

bool CGameFiles::read(const std::string& name, std::vector<uint8_t>& out) const {
  auto it = _Index.find(lower(name));
  if (it == _Index.end()) {
    out.clear();
    return false;
  }
  const CZipArchive& a = *_Archives[it->second.first];
  return a.read(a.entries()[it->second.second], out);
}

std::vector<std::string> CGameFiles::list(const std::string& prefix, const std::string& suffix) const {
  std::vector<std::string> names;
  const std::string p = lower(prefix), s = lower(suffix);
  // Names sharing a prefix are adjacent in the sorted index, so the walk starts at the first and
  // stops at the first mismatch. Results are lower case, in index order and without duplicates.
  for (auto it = _Index.lower_bound(p); it != _Index.end() && it->first.compare(0, p.size(), p) == 0; ++it)
    if (it->first.size() >= s.size() && it->first.compare(it->first.size() - s.size(), s.size(), s) == 0)
      names.push_back(it->first);
  return names;
}

std::string defaultGameFolder() {
  // The variable wins whenever it is set, and its value is returned unchecked.
  if (const char* dir = std::getenv("QX_LEVEL_DIR")) return dir;
#ifdef _WIN32
  // Wine maps drive Z: to the Unix root by default, so this names the same folder as the path
  // below.
  return "Z:/usr/share/games/openarena/baseoa";
#else
  return "/usr/share/games/openarena/baseoa";
#endif
}

}  // namespace QXHOST
