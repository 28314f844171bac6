// A CD image opened from its cue sheet: where each track's sectors lie in which file, and reading them.
#pragma once

#include "dosbox-cdrom/binaryfile.h"
#include "dosbox-cdrom/cueparser.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace image
{
// The sectors startSector .. startSector + totalSectors - 1 of the disc; sector
// s lies at byte fileOffset + (s - startSector) * sectorSize of the file.
struct PhysicalTrack
{
  std::uint64_t startSector = 0;
  std::uint64_t sectorSize = 0;
  // A MODE2 track: raw sectors carry the CD-ROM XA sub-header.
  bool mode2xa = false;
  std::shared_ptr<BinaryFile> file;
  // The last track of a file reaches to the file's end (rounded up to whole
  // sectors), whatever part of it the track uses.
  std::uint64_t totalSectors = 0;
  std::uint64_t fileOffset = 0;
};

// Turns the tracks of a cue sheet into physical tracks with absolute sector
// numbers. Between a track's INDEX 00 and INDEX 01 within one file lie
// sectors of no track.
class PhysicalTrackBuilder
{
public:
  // An empty builder, to add tracks to one by one.
  PhysicalTrackBuilder() = default;

  // Builds the tracks of a cue sheet; a sheet without tracks gives none.
  // Throws std::runtime_error naming the sheet when a track is rejected
  // ("could not add track from cue sheet"), has no file, or its file cannot
  // be opened; lets the errors of parseCueSheet pass.
  explicit PhysicalTrackBuilder(const std::filesystem::path& cueSheet);

  // Appends the physical track of the next cue track, whose sectors lie in
  // file. False (logged) for a track numbered out of sequence, an INDEX 00
  // after INDEX 01, a sector size of 0, or a track that overlaps the one
  // before it.
  [[nodiscard]] bool addTrack(const CueTrack& track, const std::shared_ptr<BinaryFile>& file);

  [[nodiscard]] const std::vector<PhysicalTrack>& tracks() const noexcept
  {
    return m_tracks;
  }
  [[nodiscard]] std::vector<PhysicalTrack> takeTracks() && noexcept
  {
    return std::move(m_tracks);
  }

private:
  std::vector<PhysicalTrack> m_tracks;
  // Sum of the track ends at which earlier files ended.
  std::uint64_t m_shift = 0;
  // Pregap frames accumulated since the current file began.
  std::uint64_t m_totalPregap = 0;
};

// An opened CD image: its tracks, and through them its open files, for the
// image's whole life. Unreadable sectors are logged and give empty results.
class DiscImage
{
public:
  // Throws as PhysicalTrackBuilder does.
  explicit DiscImage(const std::filesystem::path& cueSheet);

  // The first track holding the sector, or null.
  [[nodiscard]] const PhysicalTrack* findTrack(std::uint64_t sector) const noexcept;

  // The user data of one sector (2048 or 2324 bytes), or empty when no track
  // holds the sector or it cannot be read.
  [[nodiscard]] std::vector<std::uint8_t> readSector(std::uint64_t sector);

  // byteCount bytes of user data from consecutive sectors starting at
  // firstSector, or empty when one of them cannot be read.
  [[nodiscard]] std::vector<std::uint8_t> read(std::uint64_t firstSector, std::uint64_t byteCount);

  [[nodiscard]] const std::vector<PhysicalTrack>& tracks() const noexcept
  {
    return m_tracks;
  }
  [[nodiscard]] const std::filesystem::path& cueSheet() const noexcept
  {
    return m_cueSheet;
  }

private:
  std::filesystem::path m_cueSheet;
  std::vector<PhysicalTrack> m_tracks;
};
} // namespace image
