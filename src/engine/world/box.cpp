/*
 * Turns the level's box records into path-finding boxes. Bounds, floor and both flags are copied,
 * and each zone pair joins the base and alternate lists at the box's index. Overlap lists are read
 * from the shared overlap words, and their pointers refer to elements of the returned vector.
 */
#include "box.h"

#include "core/elementat.h"
#include "loader/file/datatypes.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>
#include <string>

namespace engine::world
{
std::vector<Box> buildBoxes(const std::vector<loader::file::Box>& records, const std::vector<uint16_t>& overlaps,
  const loader::file::Zones& baseZones, const loader::file::Zones& alternateZones)
{
  gsl_Assert(baseZones.flyZone.size() == records.size());
  gsl_Assert(baseZones.groundZone1.size() == records.size());
  gsl_Assert(baseZones.groundZone2.size() == records.size());
  gsl_Assert(alternateZones.flyZone.size() == records.size());
  gsl_Assert(alternateZones.groundZone1.size() == records.size());
  gsl_Assert(alternateZones.groundZone2.size() == records.size());

  // the overlaps point into the finished vector
  std::vector<Box> boxes(records.size());
  for(std::size_t i = 0; i < records.size(); ++i)
  {
    const auto& record = records[i];
    auto& box = boxes[i];
    box.xInterval = {record.xmin, record.xmax};
    box.zInterval = {record.zmin, record.zmax};
    box.floor = record.floor;
    box.blocked = record.blocked;
    box.blockable = record.blockable;
    box.flyZone = {baseZones.flyZone[i], alternateZones.flyZone[i]};
    box.groundZone1 = {baseZones.groundZone1[i], alternateZones.groundZone1[i]};
    box.groundZone2 = {baseZones.groundZone2[i], alternateZones.groundZone2[i]};

    // Runs from the record's overlap index until a word with bit 15 set or the end of the words;
    // words 0x0003, 0x8007 there give boxes 3 and 7.
    for(std::size_t j = record.overlapIndex; j < overlaps.size(); ++j)
    {
      const auto word = overlaps[j];
      const auto other = std::size_t{word & 0x7FFFu};
      // A low-15-bit index that names no box throws std::runtime_error.
      if(other >= boxes.size())
        BOOST_THROW_EXCEPTION(std::runtime_error{"box " + std::to_string(i) + " overlaps box " + std::to_string(other) +
                                                 ", past the " + std::to_string(boxes.size()) + " boxes"});
      box.overlaps.emplace_back(&boxes[other]);
      if((word & 0x8000u) != 0)
        break;
    }
  }
  return boxes;
}
} // namespace engine::world
