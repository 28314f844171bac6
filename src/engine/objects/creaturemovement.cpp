// The last step of every enemy update: the animation step and the corrections that keep a creature on ground its
// path finder allows.
#include "aiagent.h"
#include "core/angle.h"
#include "core/interval.h"
#include "core/logging.h"
#include "engine/objectmanager.h"
#include "engine/skeletalmodelnode.h"
#include "engine/world/box.h"
#include "engine/world.h"
#include "engine/world/room.h"
#include "engine/world/sector.h"
#include "veskobject.h"

#include <algorithm>
#include <cmath>

namespace engine::objects
{
using namespace core::literals;

namespace
{
// The start of the sector column or row holding the coordinate (toward zero, as the sector grid is indexed).
core::Length sectorStart(core::Length v)
{
  // Integer division truncates toward zero: 2500 gives 2048 and -500 gives 0.
  return core::Length{v.get() / 1024 * 1024};
}

core::Angle clampAngle(core::Angle value, core::Angle limit)
{
  return std::clamp(value, -limit, limit);
}
} // namespace

// The box under the point must exist and be visitable with the current box's blocking flags. Its
// floor minus currentFloor must lie between -m_step and -m_drop. A difference above m_step passes
// only when that floor is not greater than nextFloor. With m_fly set, the point's y may exceed the
// floor by at most m_fly.
bool isAllowedPosition(const gsl_lite::not_null<const world::Room*>& room, const ai::PathFinder& pathFinder,
  const world::Box& currentBox, core::Length currentFloor, core::Length nextFloor,
  const core::GenericVec<core::Length>& point)
{
  Location location{room, point};
  const auto* box = location.resolveSector()->box;
  if(box == nullptr || !pathFinder.canVisit(*box, currentBox.blocked, currentBox.blockable))
    return false;
  const auto height = box->floor;
  const auto d = height - currentFloor;
  if(d < -pathFinder.m_step || d > -pathFinder.m_drop || (d > pathFinder.m_step && height > nextFloor))
    return false;
  return pathFinder.m_fly == 0_len || point.y <= height + pathFinder.m_fly;
}

void AIAgent::moveCreature(core::Angle turn, core::Angle tilt)
{
  // Creatures without an AI record are neither animated nor moved.
  if(m_creatureInfo == nullptr)
    return;

  const Location old = m_state.location;
  const auto* oldSector = old.getCurrentSector();
  // The creature must start the tick on a sector with a box; that old box is what the later tests
  // are measured against.
  gsl_Expects(oldSector != nullptr && oldSector->box != nullptr);
  const auto& oldBox = *oldSector->box;

  stepAnimation();

  if(abs(m_state.speed.get()) > m_collisionRadius.get())
    BOOST_LOG_TRIVIAL(warning) << getSkeleton()->getName() << " movement speed of " << m_state.speed
                               << " exceeds collision radius of " << m_collisionRadius;

  const auto checkPosition = [this]
  {
    gsl_Ensures(m_state.location.isInsideRoom());
    const auto* sector = m_state.location.getCurrentSector();
    gsl_Ensures(sector != nullptr && sector->box != nullptr);
  };

  // A deactivated creature dies where it stands: it is put back in its old place if the step left
  // its room, then made uncollidable and stripped of its AI record.
  if(m_state.triggerState == TriggerState::Deactivated)
  {
    if(!m_state.location.isInsideRoom())
    {
      m_state.location = old;
      setCurrentRoom(old.room);
    }
    m_state.health = ObjectState::InstantDeath;
    m_state.collidable = false;
    m_creatureInfo.reset();
    deactivate();
    checkPosition();
    return;
  }

  const auto boundingBox = getSkeleton()->getBoundingBox();
  // First the raw step is pulled back into an enterable sector, then the position is pushed off
  // that sector's edges.
  const gsl_lite::not_null<const world::Sector*> currentSector
    = clampToEnterableSector(old.position, oldBox, boundingBox);
  gsl_Expects(currentSector->box != nullptr);
  const auto& currentBox = *currentSector->box;
  const auto& pathFinder = m_creatureInfo->pathFinder;
  const auto* nextBox = pathFinder.getNextBox(gsl_lite::make_not_null(&currentBox));
  // Without a next box, the current floor also serves as the next one.
  const auto nextFloor = nextBox != nullptr ? nextBox->floor : currentBox.floor;

  auto& position = m_state.location.position;
  const auto r = m_collisionRadius;
  const auto sx = sectorStart(position.x);
  const auto sz = sectorStart(position.z);
  // The part of the sector where the collision radius fits without reaching a neighbour: with sx =
  // 2048 and r = 100 it runs from 2148 to 2971, and it is empty once r exceeds 511.
  const core::Interval<core::Length> collisionFreeRangeX{sx + r, sx + 1023_len - r};
  const core::Interval<core::Length> collisionFreeRangeZ{sz + r, sz + 1023_len - r};
  gsl_Expects(collisionFreeRangeX.isValid());
  gsl_Expects(collisionFreeRangeZ.isValid());

  const auto testY = position.y + boundingBox.y.max;
  const auto allowed = [&](core::Length px, core::Length pz)
  {
    return isAllowedPosition(
      m_state.location.room, pathFinder, currentBox, currentBox.floor, nextFloor, {px, testY, pz});
  };

  const auto x = position.x;
  const auto z = position.z;
  auto newX = x;
  auto newZ = z;
  // -1, 0 or +1: the side of the range the coordinate lies beyond
  const int zSide = z < collisionFreeRangeZ.min ? -1 : (z > collisionFreeRangeZ.max ? 1 : 0);
  const int xSide = x < collisionFreeRangeX.min ? -1 : (x > collisionFreeRangeX.max ? 1 : 0);
  const auto zBound = zSide < 0 ? collisionFreeRangeZ.min : collisionFreeRangeZ.max;
  const auto xBound = xSide < 0 ? collisionFreeRangeX.min : collisionFreeRangeX.max;
  // The probe reaches one radius past the coordinate toward that side; for example, z = 2100 with
  // r = 100 gives zSide -1 and probes 2000 in the neighbouring sector.
  const auto zProbe = z + core::Length{zSide * r.get()};
  const auto xProbe = x + core::Length{xSide * r.get()};

  // A barred neighbour on an axis clamps that coordinate to the near edge of the free range.
  if(zSide != 0 && !allowed(x, zProbe))
    newZ = zBound;
  if(xSide != 0)
  {
    if(!allowed(xProbe, z))
      newX = xBound;
    else if(zSide != 0 && newZ == z && !allowed(xProbe, zProbe))
    {
      // a corner: only the diagonal neighbour is barred; move off it along one axis chosen by the facing
      const auto facing = m_state.rotation.y + 45_deg;
      // With equal signs, z is pushed when the facing (rotation plus 45 degrees) lies in [-90,
      // 90); with opposite signs, when it is not negative; otherwise x is pushed.
      const bool shiftZ = xSide == zSide ? (facing >= -90_deg && facing < 90_deg) : facing >= 0_deg;
      if(shiftZ)
        newZ = zBound;
      else
        newX = xBound;
    }
  }

  const world::Sector* adjustSector = currentSector;
  if(newX != x || newZ != z)
  {
    position.x = newX;
    position.z = newZ;
    Location probe{m_state.location.room, {newX, testY, newZ}};
    adjustSector = probe.resolveSector();
    // A pushed position over a sector without a box is undone entirely.
    if(adjustSector->box == nullptr)
    {
      m_state.location = old;
      setCurrentRoom(old.room);
    }
    else
    {
      // The roll moves toward eight times the tilt by at most 3 degrees a tick.
      m_state.rotation.z += clampAngle(core::Angle{tilt.get() * 8} - m_state.rotation.z, 3_deg);
    }
    m_state.rotation.y += turn;
  }

  // Coming within the radius of a moving object puts the position back to where the tick began.
  if(isBlockedByMovingObject())
  {
    m_state.location = old;
    setCurrentRoom(old.room);
    checkPosition();
    return;
  }

  if(pathFinder.m_fly != 0_len)
    adjustFlyingHeight(gsl_lite::make_not_null(adjustSector), boundingBox, old);
  else
    adjustGroundHeight();
  checkPosition();
}

gsl_lite::not_null<const world::Sector*> AIAgent::clampToEnterableSector(
  const core::GenericVec<core::Length>& oldPosition, const world::Box& oldBox, const core::BoundingBox& box)
{
  auto& position = m_state.location.position;
  const auto& pathFinder = m_creatureInfo->pathFinder;
  Location probe{m_state.location.room, {position.x, position.y + box.y.max, position.z}};
  const auto sector = probe.resolveSector();
  // The stepped-into sector is kept when its box is visitable, its floor lies within the step and
  // drop of the old floor, and it is in the same zone.
  if(const auto* newBox = sector->box; newBox != nullptr && pathFinder.canVisit(*newBox)
                                        && newBox->floor >= oldBox.floor - pathFinder.m_step
                                        && newBox->floor <= oldBox.floor - pathFinder.m_drop
                                        && getZone(*newBox) == getZone(oldBox))
    return sector;

  // Moves a coordinate that left its old sector back just inside it, one radius from the crossed
  // edge; for example, old x 2100, new x 3100 and r 100 give 2971.
  const auto clampAxis = [this](core::Length oldValue, core::Length& value)
  {
    const auto oldIndex = oldValue.get() / 1024;
    const auto newIndex = value.get() / 1024;
    if(newIndex < oldIndex)
      value = core::Length{oldIndex * 1024} + m_collisionRadius;
    else if(newIndex > oldIndex)
      value = core::Length{oldIndex * 1024} - m_collisionRadius + 1023_len;
  };
  clampAxis(oldPosition.x, position.x);
  clampAxis(oldPosition.z, position.z);
  Location clamped{m_state.location.room, {position.x, position.y + box.y.max, position.z}};
  return clamped.resolveSector();
}

bool AIAgent::isBlockedByMovingObject() const
{
  const auto& objectManager = getWorld().getObjectManager();
  const auto* vesk = objectManager.hasVesk() ? &objectManager.getVesk() : nullptr;
  const auto& self = m_state.location.position;
  for(const auto* object : objectManager.getObjectsInIdOrder())
  {
    // Only objects before this one in id order can block it.
    if(object == this)
      return false;
    const auto& other = object->m_state;
    // Skipped: inactive objects, the player, objects whose trigger state is not Active, and
    // objects standing still.
    if(!object->isActive || object == vesk || other.triggerState != TriggerState::Active
       || other.speed == core::Speed{0})
      continue;
    const auto d = other.location.position - self;
    const auto dx = d.x.get<float>();
    const auto dy = d.y.get<float>();
    const auto dz = d.z.get<float>();
    // The distance is computed in floats and truncated to an integer before the radius comparison.
    if(static_cast<int32_t>(std::sqrt(dx * dx + dy * dy + dz * dz)) < m_collisionRadius.get())
      return true;
  }
  return false;
}

void AIAgent::adjustGroundHeight()
{
  // The floor after the move, not the stored one: a walker rises on the tick it steps up, as the gorilla's climb needs
  Location here = m_state.location;
  const auto floor = getLevel().computeFloorHeight(here.resolveSector(), here.position);
  auto& y = m_state.location.position.y;
  // A creature below the floor (greater y) snaps up to it. A floor more than 64 below lets it fall
  // 64 a tick, so y 1000 over floor 1200 becomes 1064; within 64 it lands on the floor.
  if(y > floor)
    y = floor;
  else if(floor > y + 64_len)
    y += 64_len;
  else
    y = floor;
  m_state.rotation.x = 0_deg;
  const auto sector = m_state.location.resolveSector();
  setCurrentRoom(m_state.location.room);
  // the walk does not read it back; Quessa's fall and the torso boss's landing do, and savegames keep it
  m_state.floor = getLevel().computeFloorHeight(sector, m_state.location.position);
}

void AIAgent::adjustFlyingHeight(
  const gsl_lite::not_null<const world::Sector*>& sector, const core::BoundingBox& box, const Location& old)
{
  const auto& level = getLevel();
  const auto fly = m_creatureInfo->pathFinder.m_fly;
  auto& position = m_state.location.position;
  // The vertical step heads toward the target's y, by at most m_fly either way.
  auto dy = std::clamp(m_creatureInfo->target.y - position.y, -fly, fly);

  const core::GenericVec<core::Length> feet{position.x, position.y + box.y.max, position.z};
  const auto floor = level.computeFloorHeight(sector, feet);
  // For a step that would end below the floor: if the creature is already below it, it loses its
  // horizontal move and rises by m_fly; otherwise it is set on the floor.
  if(position.y + dy > floor)
  {
    if(position.y > floor)
    {
      position.x = old.position.x;
      position.z = old.position.z;
      dy = -fly;
    }
    else
    {
      position.y = floor;
      dy = 0_len;
    }
  }
  else
  {
    const auto ceiling = level.computeCeilingHeight(sector, feet);
    // A crocodile in water measures the ceiling from its origin; any other flyer measures it from
    // the top of its bounding box.
    const auto top = m_state.type == core::TypeId{static_cast<uint16_t>(QX1ItemId::CrocodileInWater)} ? 0_len : box.y.min;
    // The same for the ceiling: if the creature is already above it, the horizontal move is undone
    // and it sinks by m_fly; otherwise it is placed just under it.
    if(position.y + top + dy < ceiling)
    {
      if(position.y + top < ceiling)
      {
        position.x = old.position.x;
        position.z = old.position.z;
        dy = fly;
      }
      else
      {
        position.y = ceiling - top;
        dy = 0_len;
      }
    }
  }

  position.y += dy;
  Location probe{m_state.location.room, {position.x, position.y + box.y.max, position.z}};
  const auto probeSector = probe.resolveSector();
  m_state.floor = level.computeFloorHeight(probeSector, probe.position);

  // The pitch follows the climb against the forward speed and is approached by at most 1 degree a
  // tick; with no speed the target pitch is level.
  const auto pitch = m_state.speed != core::Speed{0}
                       ? core::angleFromAtan(-dy, core::Length{m_state.speed.get()})
                       : 0_deg;
  m_state.rotation.x += clampAngle(pitch - m_state.rotation.x, 1_deg);

  (void)m_state.location.resolveSector();
  setCurrentRoom(m_state.location.room);
}
} // namespace engine::objects
