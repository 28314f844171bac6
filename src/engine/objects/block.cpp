/*
 * Lets the player move a one-sector block: collide lines the player up and grabs, then on the
 * grab's frame starts a push or pull when canPushBlock or canPullBlock finds the target sector
 * free, and update steps the animation, drops the block onto lower floor and settles it once
 * deactivated. While it rests, patchSector keeps the sector's floor raised 1024 onto its top; a
 * move lowers it, and settling raises it and runs the heavy triggers there.
 */
#include "block.h"

#include "engine/collisioninfo.h"
#include "engine/interactionlimits.h"
#include "engine/skeletalmodelnode.h"
#include "engine/veskstateids.h"
#include "engine/world.h"
#include "hid/inputhandler.h"
#include "levelobjecthelpers.h"
#include "veskobject.h"

#include <array>
#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace engine::objects
{
using namespace core::literals;

namespace
{
constexpr core::Length BlockHeight{1024};
constexpr core::Length PlayerHeight{762};
constexpr core::Length MeshTestHeight{1000};
constexpr core::Length BlockRadius{500};
constexpr core::Length PlayerRadius{100};
// The player's skeleton frame on which a grab may turn into a push or pull; other frames ignore
// the input.
constexpr core::Frame GrabbedFrame{2091};
constexpr core::AnimStateId Pushed{uint16_t{2}};
constexpr core::AnimStateId Pulled{uint16_t{3}};

const InteractionLimits& limits()
{
  static const InteractionLimits value{
    core::BoundingBox{{-300_len, 200_len}, {0_len, 0_len}, {-692_len, -512_len}},
    {-10_deg, -30_deg, -10_deg}, {10_deg, 30_deg, 10_deg}};
  return value;
}

// One sector along the axis.
core::GenericVec<core::Length> sectorStep(core::Axis axis)
{
  switch(axis)
  {
  case core::Axis::PosZ:
    return {0_len, 0_len, 1024_len};
  case core::Axis::PosX:
    return {1024_len, 0_len, 0_len};
  case core::Axis::NegZ:
    return {0_len, 0_len, -1024_len};
  case core::Axis::NegX:
    return {-1024_len, 0_len, 0_len};
  }
  return {};
}

core::Axis opposite(core::Axis axis)
{
  // Two quarter-turns on a four-valued index: 1 becomes 3, and 3 becomes (3 + 2) % 4 = 1.
  return static_cast<core::Axis>((static_cast<int>(axis) + 2) % 4);
}

// The ceiling over the location, resolved at y - height, leaves room for something that tall.
bool hasHeadroom(const world::World& level, const Location& location, core::Length height)
{
  auto probe = location.moved(0_len, -height, 0_len);
  const auto sector = probe.resolveSector();
  // y grows downwards (a floor with greater y than the block makes it fall), so this passes when
  // the ceiling is at or above the top; a block at y 0 and height 1024 fits under a ceiling at
  // -1024 but not -1000.
  return level.computeCeilingHeight(sector, probe.position) <= location.position.y - height;
}

bool hitsStaticMesh(const world::World& level, const Location& location, core::Axis facing, core::Length radius,
  core::Length height)
{
  CollisionInfo info;
  info.facingAxis = facing;
  info.collisionRadius = radius;
  info.initialPosition = location.position;
  return info.checkStaticMeshCollisions(location.position, height, level.getCollisionWorld());
}

// A free sector next to the block: no static mesh, flat floor at the block's base and room for the block.
bool isFreeForBlock(const world::World& level, Location target, core::Axis axis, core::Length y, core::Length height)
{
  (void)target.resolveSector();
  if(hitsStaticMesh(level, target, axis, BlockRadius, MeshTestHeight))
    return false;
  return computeFloorAt(level, target) == y && hasHeadroom(level, target, height);
}
} // namespace

Block::Block(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, false}
{
  // An invisible block leaves the sector as it is; any other raises the floor onto its top at
  // load.
  if(m_state.triggerState != TriggerState::Invisible)
    patchSector(-BlockHeight);
  disableScissorTest(*this);
}

Block::Block(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

Block::~Block() = default;

void Block::patchSector(core::Length height)
{
  world::patchHeightsForBlock(getLevel(getWorld()), m_state.location, height);
  getSkeleton()->resetSmoothing();
}

void Block::update()
{
  auto& level = getLevel(getWorld());
  // A oneshot activation restores the floor under the block and removes it before any animation
  // runs.
  if(m_state.activationState.oneshot)
  {
    patchSector(BlockHeight);
    kill();
    return;
  }

  stepAnimation();
  auto location = m_state.location;
  const auto sector = location.resolveSector();
  const auto floor = level.computeFloorHeight(sector, location.position);
  auto& position = m_state.location.position;
  // A floor below the block starts a fall; the first tick it is on or under the floor again ends
  // it.
  if(floor > position.y)
  {
    m_state.falling = true;
  }
  else if(m_state.falling)
  {
    // Landing takes x and z from the resolved copy, snaps y to the floor and deactivates the
    // block, so the code below settles it in this same tick.
    position.x = location.position.x;
    position.z = location.position.z;
    position.y = floor;
    m_state.falling = false;
    m_state.triggerState = TriggerState::Deactivated;
    level.shakeCameraNear(position);
    playSoundEffect(QX1SoundEffect::BigFloorImpact);
    snapTransform();
  }
  setCurrentRoom(location.room);

  if(m_state.triggerState != TriggerState::Deactivated)
    return;
  // Switching to Inactive keeps the settling to one tick per rest.
  m_state.triggerState = TriggerState::Inactive;
  deactivate();
  patchSector(-BlockHeight);
  runHeavyTrigger(level, m_state.location);
}

void Block::collide(CollisionInfo& /*collisionInfo*/)
{
  auto& level = getLevel(getWorld());
  const auto& input = level.getEngine().getInputHandler();
  if(!input.hasAction(hid::Action::Action))
    return;
  auto& vesk = getVeskObject(level);
  auto& player = vesk.m_state;
  // No grab or move while the block moves, while the player falls, or unless the player stands at
  // the block's base height.
  if(m_state.triggerState == TriggerState::Active || player.falling
     || player.location.position.y != m_state.location.position.y)
    return;

  const auto axis = core::axisFromAngle(player.rotation.y);
  const auto zMovement = input.getInputState().zMovement.current;
  const auto playerState = static_cast<VeskStateId>(player.currentAnimState.get());
  if(playerState == VeskStateId::Stop)
  {
    if(zMovement != hid::AxisMovement::Null || vesk.handStatus != HandStatus::None)
      return;
    // The block's yaw snaps to the player's axis before the limits test, so the test sees it
    // square to the player.
    m_state.rotation.y = core::axisToAngle(axis);
    if(!limits().canInteract(m_state, player))
      return;

    player.rotation.y = m_state.rotation.y;
    auto& p = player.location.position;
    const auto inSector = [](core::Length v, int32_t offset)
    {
      // Puts the player at a fixed offset inside the current sector, e.g. z 5000 facing +Z gives
      // 5000 / 1024 * 1024 + 924 = 5020.
      return core::Length{v.get() / 1024 * 1024 + offset};
    };
    switch(axis)
    {
    case core::Axis::PosZ:
      p.z = inSector(p.z, 924);
      break;
    case core::Axis::PosX:
      p.x = inSector(p.x, 924);
      break;
    case core::Axis::NegZ:
      p.z = inSector(p.z, 100);
      break;
    case core::Axis::NegX:
      p.x = inSector(p.x, 100);
      break;
    }

    player.goalAnimState = core::AnimStateId{static_cast<uint16_t>(VeskStateId::PushableGrab)};
    vesk.handleAnimCommands();
    // The grab counts only if the player's state became the grab once the commands ran.
    if(player.currentAnimState == core::AnimStateId{static_cast<uint16_t>(VeskStateId::PushableGrab)})
      vesk.handStatus = HandStatus::Grabbing;
    return;
  }

  if(playerState != VeskStateId::PushableGrab || vesk.getSkeleton()->getFrame() != GrabbedFrame
     || !limits().canInteract(m_state, player))
    return;

  switch(zMovement)
  {
  case hid::AxisMovement::Positive:
    if(!canPushBlock(BlockHeight, axis))
      return;
    m_state.goalAnimState = Pushed;
    player.goalAnimState = core::AnimStateId{static_cast<uint16_t>(VeskStateId::PushablePush)};
    break;
  case hid::AxisMovement::Negative:
    if(!canPullBlock(BlockHeight, axis))
      return;
    m_state.goalAnimState = Pulled;
    player.goalAnimState = core::AnimStateId{static_cast<uint16_t>(VeskStateId::PushablePull)};
    break;
  case hid::AxisMovement::Null:
    return;
  }

  activate();
  // The floor drops back to the sector's base while the block moves; update raises it again when
  // the block settles.
  patchSector(BlockHeight);
  m_state.triggerState = TriggerState::Active;
  stepAnimation();
  vesk.handleAnimCommands();
}

bool Block::isTopClear(core::Length height) const
{
  auto location = m_state.location;
  const auto sector = location.resolveSector();
  // A sector with no floor height counts as clear.
  return sector->floorHeight == NoHeight || sector->floorHeight == m_state.location.position.y - height;
}

bool Block::canPushBlock(core::Length height, core::Axis axis) const
{
  if(!isTopClear(height))
    return false;
  const auto& level = getLevel(getWorld());
  const auto y = m_state.location.position.y;
  return isFreeForBlock(level, m_state.location.moved(sectorStep(axis)), axis, y, height);
}

bool Block::canPullBlock(core::Length height, core::Axis axis) const
{
  if(!isTopClear(height))
    return false;
  const auto& level = getLevel(getWorld());
  const auto y = m_state.location.position.y;
  const auto back = sectorStep(opposite(axis));
  auto target = m_state.location.moved(back);
  (void)target.resolveSector();
  if(!isFreeForBlock(level, target, axis, y, height))
    return false;

  // The player needs flat floor at the block's height and 762 of headroom one sector further back,
  // and no static mesh on the way there.
  const auto standing = target.moved(back);
  if(computeFloorAt(level, standing) != y || !hasHeadroom(level, standing, PlayerHeight))
    return false;

  const auto& player = getVeskObject(getLevel(getWorld())).m_state;
  return !hitsStaticMesh(
    level, player.location.moved(back), opposite(axis), PlayerRadius, PlayerHeight);
}

void Block::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  ModelObject::deserialize(ser);
  // Scissor testing is turned off again after load, as in the level constructor.
  disableScissorTest(*this);
}
} // namespace engine::objects
