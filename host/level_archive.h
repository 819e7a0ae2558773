// The game's files as a level viewer sees them: the pk3 (zip) archives of a
// game folder, read in name order, a later archive's file taking the place of
// an earlier one's of the same name (names compared without case).
//
// CZipArchive reads one archive's central directory and hands out its files,
// stored or deflated (inflated with zlib).  CGameFiles
// gathers every "*.pk3" of a folder.
//
// Lacks: zip64, encrypted entries, methods other than stored and deflate,
// entries above 256 MB (such files answer false), and the loose files a game
// folder may also hold.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace QXHOST {

class CZipArchive {
 public:
  // Reads the central directory of `path` (entries are read from the file
  // when asked for); false (and error()) when the file cannot be read or is
  // not a zip archive.
  bool open(const std::string& path);
  // The same from bytes already in memory (the archive keeps them).
  bool openBytes(std::vector<uint8_t> bytes);
  const std::string& error() const { return _Error; }

  struct CEntry {
    std::string Name;  // as stored
    uint16_t Method = 0;
    uint32_t Crc = 0, CompressedSize = 0, Size = 0, LocalHeader = 0;
  };
  const std::vector<CEntry>& entries() const { return _Entries; }
  // The contents of an entry; false when its data is damaged (it does not
  // inflate to its size, or its CRC-32 differs) or the method is unknown.
  bool read(const CEntry& entry, std::vector<uint8_t>& out) const;

 private:
  bool readDirectory();
  // Bytes [offset, offset + size) of the archive; false past its end.
  bool readAt(uint64_t offset, size_t size, std::vector<uint8_t>& out) const;
  std::string _Path;            // read from this file when set,
  std::vector<uint8_t> _Bytes;  // else from these bytes
  uint64_t _Size = 0;
  std::vector<CEntry> _Entries;
  std::string _Error;
};

class CGameFiles {
 public:
  // Opens every "*.pk3" in `folder`, in name order.  False when there is none.
  bool openFolder(const std::string& folder);
  const std::string& error() const { return _Error; }
  // The file of that name (any case) from the last archive that has it.
  bool read(const std::string& name, std::vector<uint8_t>& out) const;
  // Names (lower case) starting with `prefix` and ending with `suffix`.
  std::vector<std::string> list(const std::string& prefix, const std::string& suffix) const;
  static std::string lower(std::string s);

 private:
  std::vector<std::unique_ptr<CZipArchive>> _Archives;
  // Lower-case name -> archive and entry.
  std::map<std::string, std::pair<size_t, size_t>> _Index;
  std::string _Error;
};

// Where Debian installs OpenArena's game folder, as this program sees it
// (through Wine's Z: drive on Windows); QX_LEVEL_DIR overrides it.
std::string defaultGameFolder();

}  // namespace QXHOST
