// CD-image fixtures: cue sheets, raw and cooked sector layouts of a data track.
#pragma once

#include "shared/scopedenvironment.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cdimagetest
{
using testsupport::readTextFile;
using testsupport::TemporaryFolder;
using testsupport::writeTextFile;

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t RawSectorSize = 2352;
inline constexpr std::size_t BlockSize = 2048;

enum class Layout
{
  Cooked,    // MODE1/2048: user data only
  Mode1Raw,  // MODE1/2352: sync, header, 2048 bytes, error correction
  Mode2Form1 // MODE2/2352: sync, header, XA sub-header (submode 0x08), 2048 bytes, error correction
};

inline void writeBytes(const std::filesystem::path& path, const Bytes& bytes)
{
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out{path, std::ios::binary | std::ios::trunc};
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes readBytes(const std::filesystem::path& path)
{
  const auto text = readTextFile(path);
  return {text.begin(), text.end()};
}

// A raw sector: sync pattern, header (mode byte), for mode 2 the sub-header
// with submode and its copy, then the user data; the rest (error detection
// and correction) left zero.
inline Bytes rawSector(
  const std::uint8_t* data, std::size_t size, int mode, std::uint8_t submode = 0, std::uint8_t submodeCopy = 0)
{
  Bytes sector(RawSectorSize, 0);
  std::fill(sector.begin() + 1, sector.begin() + 11, std::uint8_t{0xFF});
  sector[15] = static_cast<std::uint8_t>(mode);
  std::size_t offset = 16;
  if(mode == 2)
  {
    sector[18] = submode;
    sector[22] = submodeCopy;
    offset = 24;
  }
  std::copy_n(data, size, sector.begin() + static_cast<std::ptrdiff_t>(offset));
  return sector;
}

// The 2048-byte blocks of an ISO image in the sector layout of a data track.
inline Bytes toLayout(const Bytes& iso, Layout layout)
{
  if(layout == Layout::Cooked)
    return iso;
  Bytes image;
  for(std::size_t at = 0; at < iso.size(); at += BlockSize)
  {
    Bytes block(BlockSize, 0);
    std::copy_n(iso.begin() + static_cast<std::ptrdiff_t>(at), std::min(BlockSize, iso.size() - at), block.begin());
    const auto sector = layout == Layout::Mode1Raw ? rawSector(block.data(), BlockSize, 1)
                                                   : rawSector(block.data(), BlockSize, 2, 0x08, 0x08);
    image.insert(image.end(), sector.begin(), sector.end());
  }
  return image;
}

inline const char* trackMode(Layout layout)
{
  switch(layout)
  {
  case Layout::Cooked:
    return "MODE1/2048";
  case Layout::Mode1Raw:
    return "MODE1/2352";
  case Layout::Mode2Form1:
    return "MODE2/2352";
  }
  return "";
}

// A cue sheet "GAME.DAT" naming one data track in "GAME.BIN" beside it.
inline std::filesystem::path writeDataTrack(const std::filesystem::path& folder, const Bytes& iso, Layout layout)
{
  writeBytes(folder / "GAME.BIN", toLayout(iso, layout));
  const auto cue = folder / "GAME.DAT";
  writeTextFile(
    cue, std::string{"FILE \"GAME.BIN\" BINARY\nTRACK 01 "} + trackMode(layout) + "\n  INDEX 01 00:00:00\n");
  return cue;
}
} // namespace cdimagetest
