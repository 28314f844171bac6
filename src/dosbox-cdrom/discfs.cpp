/*
 * Lists and reads the files of an ISO 9660 file system through DiscImage sector reads. getFiles
 * checks the volume descriptor in sector 16 and passes the root directory's length and extent to
 * readDirectory. readDirectory runs one DirectoryWalk, which reads each directory sector, parses
 * its records, recurses into subdirectories and enters files into the caller's fileMap. The walk
 * keeps a set of visited sectors and a depth count, and it throws on damage. The readFile
 * overloads copy a file's extent either into one buffer or sector by sector into a sink.
 */
#include "dosbox-cdrom/discfs.h"

#include "core/logging.h"
#include "core/quoted.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <cstring>
#include <span>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace image
{
namespace
{
constexpr std::uint64_t VolumeDescriptorSector = 16;
constexpr std::uint64_t LogicalBlockSize = 2048;

// Primary volume descriptor.
constexpr std::size_t StandardIdentifierOffset = 1;
constexpr std::string_view StandardIdentifier = "CD001";
constexpr std::size_t RootRecordOffset = 156;

// Directory record.
constexpr std::size_t RecordLengthOffset = 0;
// Multi-byte fields are stored both-endian; only the little-endian half at each offset is read.
constexpr std::size_t ExtentLocationOffset = 2;
constexpr std::size_t DataLengthOffset = 10;
constexpr std::size_t FileFlagsOffset = 25;
constexpr std::size_t IdentifierLengthOffset = 32;
constexpr std::size_t IdentifierOffset = 33;
// The fixed part and the first identifier byte.
constexpr std::size_t DirectoryRecordSize = 34;
// Fewer bytes left in a sector hold no further record.
constexpr std::size_t MinRecordBytes = 35;
constexpr std::uint8_t FlagDirectory = 0x02;
constexpr std::uint8_t FlagAssociatedFile = 0x04;

static_assert(RootRecordOffset + DirectoryRecordSize <= LogicalBlockSize);

std::uint32_t littleEndian32(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
  return static_cast<std::uint32_t>(bytes.at(offset)) | static_cast<std::uint32_t>(bytes.at(offset + 1)) << 8u |
         static_cast<std::uint32_t>(bytes.at(offset + 2)) << 16u |
         static_cast<std::uint32_t>(bytes.at(offset + 3)) << 24u;
}

// The file name of an identifier: cut at the first zero byte, then at the
// last semicolon (the version suffix).
std::string fileName(std::string_view identifier)
{
  // Example: "README.TXT;1" gives "README.TXT" and "A;B;1" gives "A;B". A zero byte cuts first, so
  // "A\0;1" gives "A".
  identifier = identifier.substr(0, identifier.find('\0'));
  if(const auto semicolon = identifier.rfind(';'); semicolon != std::string_view::npos)
    identifier = identifier.substr(0, semicolon);
  return std::string{identifier};
}

// A name joined below its parent must stay one element below it.
bool isSingleElement(const std::string& name)
{
  // An identifier of only ";1" becomes empty and is rejected as well.
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

// One walk of the directory tree. Every directory sector is read at most
// once, which ends loops and bounds the work by the size of the image.
class DirectoryWalk
{
public:
  DirectoryWalk(DiscImage& image, fileMap& files) : m_image{image}, m_files{files}
  {
  }

  void walk(const std::filesystem::path& parent, std::uint64_t remaining, std::uint64_t sector, std::size_t depth)
  {
    if(depth > MaxDirectoryDepth)
      fail("directory " + core::quoted(parent) + " is nested deeper than " + std::to_string(MaxDirectoryDepth) + " levels");

    while(remaining != 0)
    {
      // The visited set spans the whole walk, so a sector shared by two directories fails just as
      // a loop does.
      if(!m_visited.insert(sector).second)
        fail("directory " + core::quoted(parent) + " leads back to sector " + std::to_string(sector) +
             ", which was read before");
      const auto sectorData = m_image.readSector(sector);
      // An unreadable sector ends this directory quietly; readSector has already logged it.
      if(sectorData.empty())
        return;
      readRecords(sectorData, parent, sector, depth);
      // Example: 5000 bytes read sectors s, s+1 and s+2 (5000, 2952 and 904 bytes left), and 0
      // bytes read none.
      if(remaining <= LogicalBlockSize)
        return;
      remaining -= LogicalBlockSize;
      ++sector;
    }
  }

private:
  void readRecords(const std::vector<std::uint8_t>& sectorData, const std::filesystem::path& parent,
    std::uint64_t sector, std::size_t depth)
  {
    std::size_t offset = 0;
    // readSector gives at least 2048 bytes, and the offset check below keeps offset at most 2015,
    // so this subtraction cannot wrap.
    while(sectorData.size() - offset >= MinRecordBytes)
    {
      const std::uint8_t length = sectorData[offset + RecordLengthOffset];
      // A zero length byte marks the padding after a sector's last record; the directory goes on
      // in its next sector.
      if(length == 0)
        return;
      const std::uint8_t flags = sectorData[offset + FileFlagsOffset];
      // Associated-file records are skipped, but the walk still steps over them by their length.
      if((flags & FlagAssociatedFile) == 0)
        readRecord(sectorData, offset, parent, sector, depth);
      offset += length;
      if(offset + IdentifierOffset > LogicalBlockSize)
        return;
    }
  }

  void readRecord(const std::vector<std::uint8_t>& sectorData, std::size_t offset, const std::filesystem::path& parent,
    std::uint64_t sector, std::size_t depth)
  {
    const std::size_t identifierLength = sectorData[offset + IdentifierLengthOffset];
    if(offset + IdentifierOffset + identifierLength > sectorData.size())
      fail("the record at byte " + std::to_string(offset) + " of sector " + std::to_string(sector) +
           " runs past the end of the sector");
    // The records of the directory itself and of its parent (identifiers
    // 0x00 and 0x01), and with them every one-character name.
    if(identifierLength == 1)
      return;

    const auto name = fileName(
      std::string_view{reinterpret_cast<const char*>(sectorData.data() + offset + IdentifierOffset), identifierLength});
    if(!isSingleElement(name))
      fail("the record at byte " + std::to_string(offset) + " of sector " + std::to_string(sector) +
           " has the invalid name \"" + name + "\"");
    const auto entryPath = parent.empty() ? std::filesystem::path{name} : parent / name;
    const auto extent = littleEndian32(sectorData, offset + ExtentLocationOffset);
    const auto dataLength = littleEndian32(sectorData, offset + DataLengthOffset);

    if((sectorData[offset + FileFlagsOffset] & FlagDirectory) != 0)
    {
      // The directory record's data length becomes the byte count to walk, one level deeper.
      // Directories add no entry of their own.
      walk(entryPath, dataLength, extent, depth + 1);
      return;
    }
    // Version suffixes are dropped, so "A.TXT;1" and "A.TXT;2" in one directory give the same
    // path, and the second one fails.
    if(!m_files.emplace(entryPath, IsoFileEntry{extent, dataLength}).second)
      fail("two records give the file " + core::quoted(entryPath));
  }

  [[noreturn]] void fail(const std::string& what) const
  {
    BOOST_THROW_EXCEPTION(
      std::runtime_error{"damaged ISO 9660 file system in " + core::quoted(m_image.cueSheet()) + ": " + what});
  }

  DiscImage& m_image;
  fileMap& m_files;
  std::set<std::uint64_t> m_visited;
};
} // namespace

fileMap getFiles(DiscImage& image)
{
  // An unreadable sector 16 gives an empty map without throwing: either no track holds it or its
  // read fails.
  const auto descriptor = image.readSector(VolumeDescriptorSector);
  if(descriptor.empty())
    return {};
  if(std::string_view{reinterpret_cast<const char*>(descriptor.data() + StandardIdentifierOffset),
       StandardIdentifier.size()} != StandardIdentifier)
  {
    std::ostringstream message;
    message << "not an ISO 9660 image: " << image.cueSheet();
    BOOST_THROW_EXCEPTION(std::runtime_error{message.str()});
  }

  fileMap files;
  readDirectory(image, files, {}, littleEndian32(descriptor, RootRecordOffset + DataLengthOffset),
    littleEndian32(descriptor, RootRecordOffset + ExtentLocationOffset));
  return files;
}

namespace
{
[[noreturn]] void throwCouldNotReadFile(const DiscImage& image, const IsoFileEntry& entry)
{
  std::ostringstream message;
  message << "could not read file at sector " << entry.sector << " (" << entry.size << " bytes) of "
          << image.cueSheet();
  BOOST_THROW_EXCEPTION(std::runtime_error{message.str()});
}
} // namespace

void readDirectory(
  DiscImage& image, fileMap& files, const std::filesystem::path& parent, std::uint64_t remaining, std::uint64_t sector)
{
  // Each call gets a fresh walk, so its visited set and depth start empty even when parent is not
  // the root.
  DirectoryWalk{image, files}.walk(parent, remaining, sector, 0);
}

std::vector<std::uint8_t> readFile(DiscImage& image, const IsoFileEntry& entry)
{
  auto bytes = image.read(entry.sector, entry.size);
  // A size of 0 reads no sector and returns an empty buffer, which matches. A failed sector makes
  // read return empty, which does not match.
  if(bytes.size() != entry.size)
    throwCouldNotReadFile(image, entry);
  return bytes;
}

void readFile(DiscImage& image, const IsoFileEntry& entry, const FileChunkSink& sink)
{
  auto remaining = entry.size;
  // A size of 0 reads no sector and never calls sink.
  for(auto sector = entry.sector; remaining > 0; ++sector)
  {
    const auto data = image.readSector(sector);
    if(data.empty())
    {
      BOOST_LOG_TRIVIAL(warning) << "failed to read sector " << sector;
      throwCouldNotReadFile(image, entry);
    }
    // A Form 2 sector yields 2324 bytes, so take follows each sector's own size. A 5000-byte file
    // on Form 1 sectors arrives as 2048, 2048 and 904 bytes.
    const auto take = std::min<std::uint64_t>(remaining, data.size());
    sink(std::span{data}.first(static_cast<std::size_t>(take)));
    remaining -= take;
  }
}
} // namespace image
