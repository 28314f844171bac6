/*
 * Picks where a sector's user data starts and how long it is, from the track's sector size, its
 * mode and the XA submode byte.
 */
#include "dosbox-cdrom/formatutils.h"

namespace image
{
std::optional<std::size_t> userDataSize(std::span<const std::uint8_t, SectorHeadSize> head, bool mode2xa)
{
  if(!mode2xa)
    return Form1DataSize;
  const auto submode = head[SubmodeOffset];
  if(submode != head[SubmodeCopyOffset])
    return std::nullopt;
  return (submode & SubmodeForm2) != 0 ? Form2DataSize : Form1DataSize;
}

std::size_t userDataOffset(std::uint64_t sectorSize, bool mode2xa) noexcept
{
  // Any sector size other than 2048 counts as raw.
  if(sectorSize == CookedSectorSize)
    return 0;
  return mode2xa ? Mode2XaDataOffset : Mode1DataOffset;
}
} // namespace image
