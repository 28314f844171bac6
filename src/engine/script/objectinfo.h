// Per-object-type tuning of a game flow, and the hook through which a script adjusts new objects.
#pragma once

#include <cstdint>
#include <memory>

namespace engine::objects
{
class Object;
}

namespace engine::script
{
// One entry of the game flow's object infos, keyed by item type. Every type
// the object factories create needs an entry. Lengths are in engine units.
class ObjectInfo
{
public:
  ObjectInfo() = default;
  ObjectInfo(const ObjectInfo&) = delete;
  ObjectInfo& operator=(const ObjectInfo&) = delete;
  virtual ~ObjectInfo();

  // Called by the object factories right after they created an object of this
  // type from the level's item list (not for objects restored from a
  // savegame). The base does nothing; a script subclass may override it.
  virtual void customize(std::shared_ptr<objects::Object> object);

  bool aiAgent = false;
  // Collision radius of a creature; the creature refuses one outside 0 to 511, which its movement cannot use.
  int32_t radius = 10;
  // Initial health of every object of this type.
  int32_t hitPoints = -16384;
  // Distance ahead of a creature from which it measures the player's distance and bearing.
  int32_t pivotLength = 0;
  // A creature picks a new target box when a random 15-bit number falls below this.
  int32_t targetUpdateChance = 0;
  // Path finding limits.
  int32_t stepLimit = 256;
  int32_t dropLimit = -256;
  int32_t flyLimit = 0;
  bool cannotVisitBlocked = true;
  bool cannotVisitBlockable = false;
};
} // namespace engine::script
