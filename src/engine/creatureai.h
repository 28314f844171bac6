// How an enemy sees the player each tick, and how it decides its mood and where to go.
#pragma once

#include "core/units.h"
#include "engine/ai/creatureinfo.h"
#include "engine/ai/mood.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace engine::objects
{
class AIAgent;
}

namespace engine::ai
{
// A horizontal squared distance (dx^2 + dz^2, in square length units) formed in 64 bits and held at most
// INT32_MAX, so that a creature far away stays far instead of wrapping round to near.
[[nodiscard]] constexpr int32_t squaredDistance(core::Length dx, core::Length dz) noexcept
{
  const auto x = static_cast<int64_t>(dx.get());
  const auto z = static_cast<int64_t>(dz.get());
  const auto d = x * x + z * z;
  return d > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(d);
}
static_assert(squaredDistance(core::Length{46341}, core::Length{0}) == std::numeric_limits<int32_t>::max());
static_assert(squaredDistance(core::Length{-3072}, core::Length{0}) == 0x900000);

// One creature's view of the player, built anew every update and never saved.
struct AiInfo
{
  // The zone id of a box on which the player does not stand.
  static constexpr uint32_t NoZone = std::numeric_limits<uint32_t>::max();

  // All zero: the view of a creature without its AI record.
  AiInfo() = default;
  // The view from the creature's pivot point; a creature without its record gets the all-zero view. The player
  // object must exist and the creature stand on a box.
  explicit AiInfo(const objects::AIAgent& creature);

  // Whether the creature can get to the player: the player's box is reachable and in the creature's zone.
  [[nodiscard]] bool isReachable() const noexcept
  {
    return !enemyUnreachable && zone == enemyZone;
  }

  // the creature's zone id of the box it stands on
  uint32_t zone = 0;
  // the creature's zone id of the player's box; NoZone without one
  uint32_t enemyZone = 0;
  // the player stands on no box, or on one the creature may not visit, or the search found the creature's own box
  // cut off
  bool enemyUnreachable = false;
  // squared horizontal distance from the creature's pivot point to the player (saturated, see squaredDistance)
  int32_t distance = 0;
  // the player is within +-90 degrees of the creature's heading (-180 degrees is not)
  bool ahead = false;
  // ahead, and the player's y within 255 of the creature's
  bool bite = false;
  // the player's bearing relative to the creature's heading
  core::Angle angle{0};
  // the player's heading relative to the direction from the player to the creature (0: looking at the creature)
  core::Angle enemyFacing{0};
};

// Squared distance from which the player counts as far for the moods (3072 units).
inline constexpr int32_t FarDistance = 3072 * 3072;

// The mood the view, the hit flag and the chances lead to from the record's present one, or none to keep it.
// Draws util::rand15 only where the rules need a chance. The player must be alive (a dead player makes every
// creature bored without asking this).
[[nodiscard]] std::optional<Mood> decideMood(
  const AiInfo& info, const CreatureInfo& creatureInfo, bool isHit, bool violent, bool hasTargetBox);

// The creature's mood, target box and movement target for this tick, ending with one step of its path finder.
// Nothing without the creature's record. The player object must exist.
void updateMood(objects::AIAgent& creature, const AiInfo& info, bool violent);
} // namespace engine::ai
