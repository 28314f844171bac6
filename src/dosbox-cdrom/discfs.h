// The ISO 9660 file system of a CD image: listing its files and reading them.
//
// Only what a data import needs: the primary volume descriptor, the
// directory tree and each file's single extent. No extended attributes,
// Joliet or Rock Ridge names, multi-extent files or interleaving.
#pragma once

#include "dosbox-cdrom/physicaltrackbuilder.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <vector>

namespace image
{
struct IsoFileEntry
{
  // First sector of the file's extent.
  std::uint64_t sector = 0;
  // The file's length in bytes.
  std::uint64_t size = 0;

  [[nodiscard]] bool operator==(const IsoFileEntry&) const = default;
};

// Every file of the file system by its relative path (directory names, then
// the file name as stored without its version suffix such as ";1", letter
// case kept). Directories have no entries of their own.
using fileMap = std::map<std::filesystem::path, IsoFileEntry>;

// Directories nested deeper than this are taken for a damaged image.
inline constexpr std::size_t MaxDirectoryDepth = 64;

// The files of the image. Empty when sector 16 cannot be read. Throws
// std::runtime_error naming the image when sector 16 holds no ISO 9660
// volume ("not an ISO 9660 image") or the directory tree is damaged: a
// record running past its sector, a name that is no single file name (such
// as "..", or one holding a separator), two records of one path, a
// directory met twice (a loop) or nested deeper than MaxDirectoryDepth.
[[nodiscard]] fileMap getFiles(DiscImage& image);

// The file's bytes, exactly entry.size of them. Throws std::runtime_error
// "could not read file" when the image cannot deliver them all.
[[nodiscard]] std::vector<std::uint8_t> readFile(DiscImage& image, const IsoFileEntry& entry);

// Receives a file's bytes piece by piece, in order; a piece lives only for the call.
using FileChunkSink = std::function<void(std::span<const std::uint8_t>)>;

// The file's bytes handed to sink one sector's user data at a time, so a file
// of any size takes the memory of one sector. Throws as readFile does; the
// pieces handed over before the failure stay handed over.
void readFile(DiscImage& image, const IsoFileEntry& entry, const FileChunkSink& sink);

// Adds the files of the directory of `remaining` bytes starting at sector,
// below parent, to files; a directory sector that cannot be read ends the
// walk of its directory. Throws as getFiles does for a damaged tree.
void readDirectory(
  DiscImage& image, fileMap& files, const std::filesystem::path& parent, std::uint64_t remaining, std::uint64_t sector);
} // namespace image
