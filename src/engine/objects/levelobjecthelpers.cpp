/*
 * Small free functions that the level objects share. getLevel and getVeskObject narrow the object
 * world to the level and its player by dynamic_cast. The floor helpers resolve a location's sector
 * before they ask the level. The blood helpers build splats and append them to the particle
 * world's list.
 */
#include "levelobjecthelpers.h"

#include "engine/particle.h"
#include "engine/skeletalmodelnode.h"
#include "engine/world.h"
#include "modelobject.h"
#include "util/helpers.h"
#include "veskobject.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace engine::objects
{
world::World& getLevel(ObjectWorld& world)
{
  // dynamic_cast yields null for any object world that is not a world::World, and that becomes a
  // logic_error rather than a null reference.
  auto* level = dynamic_cast<world::World*>(&world);
  if(level == nullptr)
    BOOST_THROW_EXCEPTION(std::logic_error{"a level object needs a level world"});
  return *level;
}

VeskObject& getVeskObject(world::World& level)
{
  // If the object manager's player is not a VeskObject, the cast gives null and the contract
  // fails.
  auto* vesk = dynamic_cast<VeskObject*>(&level.getObjectManager().getVesk());
  gsl_Expects(vesk != nullptr);
  return *vesk;
}

core::Length computeFloorAt(const world::World& level, Location location)
{
  // resolveSector runs on the by-value copy, so the caller's location is left as it was.
  const auto sector = location.resolveSector();
  return level.computeFloorHeight(sector, location.position);
}

void runHeavyTrigger(world::World& level, Location location)
{
  const auto sector = location.resolveSector();
  // The trigger comes from the collision world's floor data, not from computeFloorHeight, and true
  // asks for the heavy handling.
  const auto floor = level.getCollisionWorld().getFloorHeight(sector, location.position);
  level.handleCommandSequence(floor.trigger, true);
}

void spawnBloodSplat(ParticleWorld& world, const Location& location, core::Length speed, core::Angle angle)
{
  world.getParticles().emplace_back(gsl_lite::make_not_null(createBloodSplat(world, location, speed, angle)));
}

void spawnBloodOnVesk(ParticleWorld& world, const gsl_lite::not_null<const world::Room*>& room,
  const ObjectState& player, core::Angle heading, core::Angle spread)
{
  // The four draws are fixed in the order z, height, x, spread; reordering them changes the splat
  // that a given random sequence yields.
  const auto rz = util::rand15s(core::Length{128});
  const auto ry = util::rand15(core::Length{745});
  const auto rx = util::rand15s(core::Length{128});
  const auto ra = util::rand15s(spread);
  const auto& p = player.location.position;
  // ry is subtracted from y, so the splat sits between the position's height and 745 units off it
  // in negative y. The player's speed is reused as the splat's speed.
  spawnBloodSplat(world, Location{room, {p.x + rx, p.y - ry, p.z + rz}}, core::Length{player.speed.get()},
    heading + ra);
}

void disableScissorTest(ModelObject& object)
{
  object.getSkeleton()->getRenderState().setScissorTest(false);
}
} // namespace engine::objects
