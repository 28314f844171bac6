// Pieces of kit levels that several tests and the engine benchmarks build alike: a dry hall opening into a pool,
// and the wolf's animations.
#pragma once

#include "levelbuilder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport::testworld
{
struct HallAndPool
{
  std::size_t hall;
  std::size_t pool;
  std::size_t air;
};

// A dry hall (x 0 .. hallSectors x 1024, 5 sectors deep, 2048 high) opening east into a flooded room of 6 x 5
// sectors over the hall's last two sector columns (its water up to -1024), with an air room above it up to -3072; at
// the pool's east end, sectors (4, 1..3) of the air room, an edge rises 256 above the surface. One box over each
// room's open sectors, and the camera sink at (2048, -512, 2048).
HallAndPool addHallAndPool(LevelBuilder& b, int hallSectors);

// bones 0 to 14 carry the wolf's touch bits
inline constexpr std::size_t WolfBones = 15;
// animations in the wolf model (death animations from 20 on)
enum WolfAnimation : uint16_t
{
  StandAnimation = 0,
  WalkAnimation = 1,
  RunAnimation = 2,
  StalkAnimation = 4,
  LeapAnimation = 5,
  ReadyAnimation = 8,
  BiteAnimation = 10,
  FirstDeathAnimation = 20,
};

// The wolf's states, one four-frame animation each (the first a hundred frames long, since a new wolf starts at
// frame 96), any state reachable from any other: it walks, runs and stalks at the speeds of its kind. A leap (twenty
// frames) and a bite play to their end and go on running and ready; the three death animations (state 11) end in a
// deactivation.
[[nodiscard]] std::vector<AnimationSpec> wolfAnimations();
} // namespace testsupport::testworld
