// The AI record of an enemy, and what it copies of its creature type.
#pragma once

#include "core/id.h"
#include "core/units.h"
#include "core/vec.h"
#include "mood.h"
#include "pathfinder.h"
#include "serialization/quantity.h"
#include "serialization/vec.h"

#include <cstdint>

namespace engine::ai
{
// The game flow's tuning of a creature type, as the enemies read it (lengths in engine units).
struct CreatureTraits
{
  // radius of the collision-free zone a creature keeps inside a sector
  core::Length radius{10};
  core::Health hitPoints{-16384};
  // distance ahead of the creature from which it measures the player's distance and bearing
  core::Length pivotLength{0};
  // a creature that attacks aims anew when a random 15-bit number falls below this
  int32_t targetUpdateChance = 0;
  // path finding limits
  int32_t stepLimit = 256;
  int32_t dropLimit = -256;
  int32_t flyLimit = 0;
  bool cannotVisitBlocked = true;
  bool cannotVisitBlockable = false;
};

// Owned by its enemy from the enemy's first update on.
struct CreatureInfo
{
  // For loading: default values and an empty path finder.
  CreatureInfo() = default;
  // The path finder takes the type's limits and targets the start box.
  template <PathFinderWorld TWorld> CreatureInfo(const TWorld& world, const CreatureTraits& traits, BoxPtr startBox)
  {
    pathFinder.init(world, startBox, traits);
  }

  core::Angle headRotation{0};
  core::Angle neckRotation{0};
  // turn limit of the next rotateTowardsTarget; a creature that never sets it turns 1 degree per frame
  core::RotationSpeed maxTurnSpeed = core::operator""_deg(1) / core::operator""_frame(1);
  Mood mood = Mood::Bored;
  PathFinder pathFinder;
  // The position the creature is moving towards.
  core::GenericVec<core::Length> target{};

  // The context resolves the path finder's boxes (getBoxes()). A mood above 255 fails the load with a narrowing
  // error; the path finder rejects inconsistent search data.
  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("headRotation", headRotation, "neckRotation", neckRotation, "maxTurnSpeed", maxTurnSpeed, "mood", mood,
      "pathFinder", pathFinder, "target", target);
  }
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser("headRotation", headRotation, "neckRotation", neckRotation, "maxTurnSpeed", maxTurnSpeed, "mood", mood,
      "pathFinder", pathFinder, "target", target);
    checkLoadedMood();
  }
  // Throws serialization::Exception when mood is none of the four moods (a corrupt savegame).
  void checkLoadedMood() const;
};
} // namespace engine::ai
