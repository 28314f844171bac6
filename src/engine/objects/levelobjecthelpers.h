// What the level's traps and mechanisms share: their world as the level run, the player object, the floor and
// its heavy triggers at a place, blood splats and the render state of their skeletons.
#pragma once

#include "core/angle.h"
#include "core/units.h"
#include "engine/world/location.h"

#include <gsl/gsl-lite.hpp>

namespace engine
{
class ParticleWorld;
}

namespace engine::world
{
class World;
}

namespace engine::objects
{
class ModelObject;
class ObjectState;
class ObjectWorld;
class VeskObject;

// The level run the object world is; std::logic_error for any other object world.
[[nodiscard]] world::World& getLevel(ObjectWorld& world);
// The level's player object; a contract failure without one.
[[nodiscard]] VeskObject& getVeskObject(world::World& level);
// The floor height under the location, resolved on a copy, with the objects' adjustments.
[[nodiscard]] core::Length computeFloorAt(const world::World& level, Location location);
// Runs the floor-data trigger under the location as a heavy object does: only heavy triggers fire.
void runHeavyTrigger(world::World& level, Location location);
// A blood splat in the location's room, added to the world particles.
void spawnBloodSplat(ParticleWorld& world, const Location& location, core::Length speed, core::Angle angle);
// A blood splat on the player's body, in the room: random draws of z within +-64, a height up to 745, x within +-64
// and the heading's spread (in this order); with the player's speed and the heading plus the spread's draw.
void spawnBloodOnVesk(ParticleWorld& world, const gsl_lite::not_null<const world::Room*>& room,
  const ObjectState& player, core::Angle heading, core::Angle spread);
// Objects that reach over their room's portals are drawn without the scissor test.
void disableScissorTest(ModelObject& object);
} // namespace engine::objects
