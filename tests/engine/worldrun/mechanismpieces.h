// Pieces of the kit levels with mechanisms: the two-state model of switches and doors, and an item at a point.
#pragma once

#include "engine/items_qx1.h"
#include "worldtesting.h"

#include <cstdint>
#include <utility>

namespace worldtest
{
// Two states, 0 and 1, each reached from the other at once; with endsDeactivated each animation ends with the
// command that deactivates.
inline void addTwoStateModel(LevelBuilder& b, engine::QX1ItemId type, bool endsDeactivated)
{
  auto animations = permissiveAnimations({0, 1}, 1, 4);
  if(endsDeactivated)
  {
    for(auto& a : animations)
      a.commands = {{4}};
  }
  b.addSimpleModel(static_cast<uint32_t>(type), 1, std::move(animations));
}

// An item of the type at the point of the level's first room, facing the rotation, lit by the room.
inline levelfile::ItemData itemAt(engine::QX1ItemId type, int32_t x, int32_t y, int32_t z, int16_t rotation = 0)
{
  levelfile::ItemData item;
  item.type = static_cast<uint16_t>(type);
  item.position = {x, y, z};
  item.rotation = rotation;
  item.shade1 = -1;
  item.shade2 = -1;
  return item;
}
} // namespace worldtest
