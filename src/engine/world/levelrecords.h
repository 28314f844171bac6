// The one way to change the level's sectors and boxes while it runs.
#pragma once

#include <vector>

namespace engine::world
{
struct Box;
struct Room;
struct Sector;

// Rooms, locations and sectors hand out const pointers to the level's sectors and boxes. Their owner (the world)
// is the one that changes them: for such a pointer it gives its own mutable record. Door wings, block floor
// patches and the tall block's sectors go through it.
class LevelRecords
{
public:
  virtual ~LevelRecords() = default;

  // The owner's record behind the pointer; std::out_of_range "invalid vector subscript" for a record it does not
  // hold.
  [[nodiscard]] virtual Sector& getMutableSector(const Sector& sector) = 0;
  [[nodiscard]] virtual Box& getMutableBox(const Box& box) = 0;
};

// The lookups of an owner: the record among the rooms' sectors and among the boxes the pointer names, with the
// error above for any other.
[[nodiscard]] Sector& findOwnSector(std::vector<Room>& rooms, const Sector& sector);
[[nodiscard]] Box& findOwnBox(std::vector<Box>& boxes, const Box& box);
} // namespace engine::world
