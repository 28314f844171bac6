// Path-finding boxes: axis-aligned floor rectangles, their overlaps, zones
// and closing flags.
#pragma once

#include "core/interval.h"
#include "core/units.h"
#include "core/vec.h"
#include "serialization/scalars.h"
#include "serialization/serialization.h"

#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <utility>
#include <vector>

namespace loader::file
{
struct Box;
struct Zones;
} // namespace loader::file

namespace engine::world
{
// One node of the level's path-finding graph. The world owns the box vector
// for the level run; sectors and overlap lists point into it, so it never
// changes size once built. Only blocked changes during a run (doors,
// movable blocks), and only the two flags are saved.
struct Box
{
  // inclusive bounds
  core::Interval<core::Length> xInterval;
  core::Interval<core::Length> zInterval;
  core::Length floor{0};
  // currently closed, e.g. by a closed door
  bool blocked = false;
  // can be closed by an object
  bool blockable = false;
  // the boxes a creature can move to from here, in level order
  std::vector<gsl_lite::not_null<const Box*>> overlaps;
  // zone numbers: first for the normal rooms, second for the alternate rooms
  std::pair<uint32_t, uint32_t> flyZone{0, 0};
  std::pair<uint32_t, uint32_t> groundZone1{0, 0};
  std::pair<uint32_t, uint32_t> groundZone2{0, 0};

  // Both bounds included.
  [[nodiscard]] bool contains(const core::GenericVec<core::Length>& position) const noexcept
  {
    return xInterval.contains(position.x) && zInterval.contains(position.z);
  }

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("blocked", blocked, "blockable", blockable);
  }

  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser("blocked", blocked, "blockable", blockable);
  }
};

// The level's boxes with their overlaps and zones. Each box's overlaps are
// the overlap words from its record's overlap index on, up to and including
// the first word with bit 15 set, each naming a box by its low 15 bits; an
// overlap index at or past the end of the words gives none. A box index at
// or past the box count throws std::out_of_range; each of the six zone
// lists must have one entry per box (contract check).
[[nodiscard]] std::vector<Box> buildBoxes(const std::vector<loader::file::Box>& records,
  const std::vector<uint16_t>& overlaps, const loader::file::Zones& baseZones,
  const loader::file::Zones& alternateZones);
} // namespace engine::world
