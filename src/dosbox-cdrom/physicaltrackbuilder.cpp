/*
 * Maps the tracks of a cue sheet to absolute disc sectors and reads their user data. The builder
 * constructor parses the sheet and opens one BinaryFile for each run of consecutive tracks naming
 * the same path. It passes each track to addTrack, which places the track after the previous one;
 * when both share a file, addTrack cuts the previous track down to where the new one begins.
 * DiscImage keeps the finished tracks. readSector finds a sector's track and reads its head to
 * pick the data size, then the data; read joins sectors up to a byte count.
 */
#include "dosbox-cdrom/physicaltrackbuilder.h"

#include "core/logging.h"
#include "core/quoted.h"
#include "dosbox-cdrom/formatutils.h"

#include <algorithm>
#include <array>
#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace image
{
namespace
{
// read() grows its buffer beyond this as sectors arrive, so a hostile byte
// count cannot reserve more memory than the image can fill.
constexpr std::uint64_t MaxReserve = std::uint64_t{64} * 1024 * 1024;

void logTrack(const char* kind, const PhysicalTrack& t)
{
  BOOST_LOG_TRIVIAL(debug) << kind << ": startSector=" << t.startSector << ", totalSectors=" << t.totalSectors
                           << ", fileOffset=" << t.fileOffset << ", sectorSize=" << t.sectorSize
                           << ", mode2xa=" << t.mode2xa << ", file=" << t.file->path();
}

} // namespace

PhysicalTrackBuilder::PhysicalTrackBuilder(const std::filesystem::path& cueSheet)
{
  std::shared_ptr<BinaryFile> file;
  for(const auto& track : parseCueSheet(cueSheet))
  {
    // Only the previous track's path is compared, so a file named again after another one is
    // opened anew, and addTrack then treats it as a different file.
    if(file == nullptr || file->path() != track.filepath)
    {
      if(track.filepath.empty())
        BOOST_THROW_EXCEPTION(std::runtime_error{"track " + std::to_string(track.number) + " of cue sheet " +
                                                 core::quoted(cueSheet) + " has no FILE line before it"});
      file = std::make_shared<BinaryFile>(track.filepath);
    }
    if(!addTrack(track, file))
      BOOST_THROW_EXCEPTION(std::runtime_error{"could not add track from cue sheet " + core::quoted(cueSheet)});
  }
}

bool PhysicalTrackBuilder::addTrack(const CueTrack& c, const std::shared_ptr<BinaryFile>& f)
{
  if(c.number != m_tracks.size() + 1)
  {
    BOOST_LOG_TRIVIAL(error) << "invalid track number " << c.number << ", expected " << m_tracks.size() + 1;
    return false;
  }
  if(c.sectorSize == 0)
  {
    BOOST_LOG_TRIVIAL(error) << "invalid sector size 0 of track " << c.number;
    return false;
  }

  // totalSectors starts as the whole file rounded up: 5000 bytes of 2352-byte sectors give 3. A
  // later track in the same file shortens it.
  PhysicalTrack t{c.start, c.sectorSize, c.mode2, f, (f->size() + c.sectorSize - 1) / c.sectorSize, 0};

  std::uint64_t skip = 0;
  // A pregapStart of 0 counts as no INDEX 00, so an INDEX 00 at frame 0 gives no skip either.
  if(c.pregapStart != 0)
  {
    if(c.pregapStart > c.start)
    {
      BOOST_LOG_TRIVIAL(error) << "invalid pregap start of track " << c.number;
      return false;
    }
    skip = c.start - c.pregapStart;
  }

  if(m_tracks.empty())
  {
    t.fileOffset = skip * t.sectorSize;
    t.startSector = c.start + c.pregap;
    m_totalPregap = c.pregap;
    logTrack("Initial track", t);
    m_tracks.emplace_back(std::move(t));
    return true;
  }

  auto& p = m_tracks.back();
  if(p.file == f)
  {
    const auto base = c.start + m_shift;
    // A track that starts before the previous one would give that one a
    // negative length.
    if(m_totalPregap + base < p.startSector + skip)
    {
      BOOST_LOG_TRIVIAL(error) << "overlapping tracks: track " << c.number << " starts before track " << c.number - 1;
      return false;
    }
    // Example: track 1 starts at sector 0, and track 2 in the same file has INDEX 00 at 1000 and
    // INDEX 01 at 1150. That gives skip 150 and base 1150, so track 1 gets 1000 sectors. Track 2
    // starts at sector 1150 and at file byte 1150 * sectorSize, and sectors 1000 to 1149 belong to
    // no track.
    p.totalSectors = m_totalPregap + base - p.startSector - skip;
    t.fileOffset = p.totalSectors * p.sectorSize + skip * t.sectorSize + p.fileOffset;
    m_totalPregap += c.pregap;
    t.startSector = base + m_totalPregap;
  }
  else
  {
    const auto end = p.startSector + p.totalSectors;
    // The previous track keeps its whole-file length, so the new file's sectors begin right after
    // the old file ends.
    m_shift += end;
    // Example: a previous file ending at sector 3 and a new track with INDEX 01 at 0 and a PREGAP
    // of 150 frames start the track at sector 153.
    t.startSector = end + c.pregap + c.start;
    t.fileOffset = skip * t.sectorSize;
    m_totalPregap = c.pregap;
  }

  if(t.startSector < p.startSector + p.totalSectors)
  {
    BOOST_LOG_TRIVIAL(error) << "overlapping tracks: track " << c.number << " starts at sector " << t.startSector;
    return false;
  }
  logTrack("New track", t);
  m_tracks.emplace_back(std::move(t));
  return true;
}

DiscImage::DiscImage(const std::filesystem::path& cueSheet)
    : m_cueSheet{cueSheet}, m_tracks{PhysicalTrackBuilder{cueSheet}.takeTracks()}
{
}

const PhysicalTrack* DiscImage::findTrack(std::uint64_t sector) const noexcept
{
  const auto it = std::find_if(m_tracks.begin(), m_tracks.end(),
    [sector](const PhysicalTrack& t) { return t.startSector <= sector && sector - t.startSector < t.totalSectors; });
  return it != m_tracks.end() ? &*it : nullptr;
}

std::vector<std::uint8_t> DiscImage::readSector(std::uint64_t sector)
{
  const auto* track = findTrack(sector);
  if(track == nullptr)
  {
    BOOST_LOG_TRIVIAL(error) << "no track found for sector " << sector;
    return {};
  }
  const auto position = track->fileOffset + (sector - track->startSector) * track->sectorSize;

  std::array<std::uint8_t, SectorHeadSize> head{};
  if(!track->file->read(head, position))
  {
    BOOST_LOG_TRIVIAL(error) << "failed to read sector header of sector " << sector;
    return {};
  }
  // Cooked sectors hold no sub-header, whatever the track's mode.
  const auto size = track->sectorSize == CookedSectorSize ? std::optional<std::size_t>{Form1DataSize}
                                                          : userDataSize(head, track->mode2xa);
  if(!size.has_value())
  {
    // int{} makes the bytes log as numbers rather than as characters.
    BOOST_LOG_TRIVIAL(error) << "invalid XA sub-header in sector " << sector << ": submode " << int{head[SubmodeOffset]}
                             << ", copy " << int{head[SubmodeCopyOffset]};
    return {};
  }

  std::vector<std::uint8_t> data(*size);
  if(!track->file->read(data, position + userDataOffset(track->sectorSize, track->mode2xa)))
  {
    BOOST_LOG_TRIVIAL(error) << "failed to read sector data of sector " << sector;
    return {};
  }
  return data;
}

std::vector<std::uint8_t> DiscImage::read(std::uint64_t firstSector, std::uint64_t byteCount)
{
  std::vector<std::uint8_t> bytes;
  bytes.reserve(std::min(byteCount, MaxReserve));
  for(auto sector = firstSector; bytes.size() < byteCount; ++sector)
  {
    const auto data = readSector(sector);
    if(data.empty())
    {
      BOOST_LOG_TRIVIAL(warning) << "failed to read sector " << sector;
      // Bytes already gathered are dropped, so a partial read never reaches the caller.
      return {};
    }
    const auto take = std::min<std::uint64_t>(byteCount - bytes.size(), data.size());
    bytes.insert(bytes.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(take));
  }
  return bytes;
}
} // namespace image
