/*
 * Keeps a mirror image of the player and makes it fall to its death when led over a deep pit. The
 * level constructor refuses a level that lacks the player's model, the smash-jump animation, or a
 * model with the player's bone count, so that update can read them without checks. Each update
 * first passes any damage on to the player. A killed doppelganger then only falls. Otherwise it
 * takes the player's room, mirrored position, turned heading, animation, frame and bone poses,
 * unless its floor lies a pit below the player's, which starts the fall. The fall runs floor
 * triggers each tick and ends in the death state on landing.
 */
#include "doppelganger.h"
#include "animstate.h"

#include "engine/animationids.h"
#include "engine/skeletalmodelnode.h"
#include "engine/veskstateids.h"
#include "engine/world.h"
#include "engine/world/animation.h"
#include "engine/world/animationchecks.h"
#include "engine/world/room.h"
#include "engine/world/skeletalmodeltype.h"
#include "levelobjecthelpers.h"
#include "render/scene/node.h"
#include "serialization/quantity.h"
#include "veskobject.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>
#include <string>

namespace engine::objects
{
using namespace core::literals;

namespace
{
// how much deeper than the player's floor its own must be for it to fall
constexpr core::Length PitDepth = 1024_len;
// added to the height on the tick the fall begins; larger heights are deeper, so this drops it 50
// below its mirrored place
constexpr core::Length FallStart = 50_len;

} // namespace

Doppelganger::Doppelganger(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, true}
{
  // it mirrors the player's pose bone by bone and falls with the player's smash jump: a level whose models do not
  // allow that cannot be played
  const auto& geometry = getLevel(*world).getWorldGeometry();
  // the player's own type, used to find the model whose animations and bones are mirrored
  const core::TypeId veskType{static_cast<uint16_t>(QX1ItemId::Vesk)};
  const auto* veskModel = getLevel(*world).findAnimatedModelForType(veskType);
  if(veskModel == nullptr)
    BOOST_THROW_EXCEPTION(std::runtime_error{"the level has a doppelganger but no model for the player character"});
  // animation 0 of the player's model, which the doppelganger starts in
  const auto& animation =
    world::getModelAnimation(geometry.getAnimationTables(), veskModel->animations, veskType, 0);
  // update later fetches the smash jump from the world geometry by this index, so the index must
  // be inside the list
  if(static_cast<std::size_t>(AnimationId::SMASH_JUMP) >= geometry.getAnimationTables().getAnimations().size())
    BOOST_THROW_EXCEPTION(std::runtime_error{"the level has a doppelganger but no animation " +
                                             std::to_string(static_cast<std::size_t>(AnimationId::SMASH_JUMP)) +
                                             " (SMASH_JUMP) for its fall"});
  // update copies pose matrices bone by bone by index, which needs equal counts
  if(model->bones.size() != veskModel->bones.size())
    BOOST_THROW_EXCEPTION(std::runtime_error{"the doppelganger's model has " + std::to_string(model->bones.size()) +
                                             " bones, the player's model " + std::to_string(veskModel->bones.size())});
  auto frame = animation.firstFrame;
  getSkeleton()->setAnimation(m_state.currentAnimState, gsl_lite::make_not_null(&animation), frame);
}

// m_killed and the centre keep their member defaults here; deserialize replaces them with the
// saved values
Doppelganger::Doppelganger(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

Doppelganger::~Doppelganger() = default;

void Doppelganger::update()
{
  auto& level = getLevel(getWorld());
  const auto& vesk = getVeskObject(level);

  // Runs before the killed check, so hits still count while it falls. Example: health 950 sends
  // (1000 - 950) * 10 = 500 damage to the player. Health is then reset, so damage never builds up
  // and the doppelganger never dies of it.
  if(m_state.health < FullHealth)
  {
    (void)level.hitVesk((FullHealth - m_state.health) * DamageFactor);
    m_state.health = FullHealth;
  }

  // once the fall has begun, the player is no longer mirrored
  if(m_killed)
  {
    fall();
    return;
  }

  const auto& veskPosition = vesk.m_state.location.position;
  m_state.location.room = vesk.m_state.location.room;
  // Mirror through (centerX / 2, centerZ / 2). Example: with the default centre 73728, a player at
  // x 30000 puts the doppelganger at x 43728. Both are 6864 from 36864.
  m_state.location.position = {m_centerX - veskPosition.x, veskPosition.y, m_centerZ - veskPosition.z};
  m_state.rotation = {vesk.m_state.rotation.x, vesk.m_state.rotation.y + 180_deg, vesk.m_state.rotation.z};
  (void)m_state.location.resolveSector();
  render::scene::setParent(gsl_lite::make_not_null(getNode()), m_state.location.room->node);
  m_state.floor = computeFloorAt(level, m_state.location);
  // both floors are needed for the pit test below
  const auto veskFloor = computeFloorAt(level, vesk.m_state.location);

  const auto& skeleton = getSkeleton();
  const auto& veskSkeleton = vesk.getSkeleton();
  // the animation and frame alone; the bone poses are copied after the pit test
  skeleton->setAnimationOptionalFrame(gsl_lite::make_not_null(veskSkeleton->getAnim()), veskSkeleton->getFrame());

  // Example: player floor 0 and own floor 1024 starts the fall, but 1023 does not. No fall starts
  // while the player is falling, so the player's own jump does not set it off.
  if(m_state.floor >= veskFloor + PitDepth && !vesk.m_state.falling)
  {
    m_killed = true;
    // the player's animations come first in the level's list
    const auto& smashJump = level.getWorldGeometry().getAnimation(static_cast<uint16_t>(AnimationId::SMASH_JUMP));
    // starts one frame past the first frame of the smash jump
    auto frame = smashJump.firstFrame + 1_frame;
    skeleton->setAnimation(m_state.currentAnimState, gsl_lite::make_not_null(&smashJump), frame);
    m_state.speed = core::Speed{0};
    m_state.fallspeed = core::Speed{0};
    m_state.goalAnimState = toAnimState(VeskStateId::FreeFall);
    m_state.currentAnimState = toAnimState(VeskStateId::FreeFall);
    m_state.falling = true;
    m_state.location.position.y += FallStart;
    // the first fall step runs on the same tick, so the drop is animated at once
    fall();
    return;
  }

  gsl_Assert(skeleton->getBoneCount() == veskSkeleton->getBoneCount());
  for(std::size_t i = 0; i < skeleton->getBoneCount(); ++i)
  {
    auto& part = skeleton->getMeshPart(i);
    const auto& veskPart = veskSkeleton->getMeshPart(i);
    // both the current and the next pose are copied, so blending between them matches the player's
    part.poseMatrix = veskPart.poseMatrix;
    part.nextPoseMatrix = veskPart.nextPoseMatrix;
  }
  snapTransform();
}

void Doppelganger::fall()
{
  auto& level = getLevel(getWorld());
  // stepAnimation moves the doppelganger along the smash jump, so the sector and floor are found
  // again for the new place
  stepAnimation();
  (void)m_state.location.resolveSector();
  m_state.floor = computeFloorAt(level, m_state.location);
  // triggers under it run on every falling tick, not only on landing
  runHeavyTrigger(level, m_state.location);
  // larger heights are deeper, so a floor still greater than the height means it is in the air
  if(m_state.floor > m_state.location.position.y)
    return;

  m_state.location.position.y = m_state.floor;
  (void)m_state.location.resolveSector();
  // the landing place can differ from the place tested above, so its triggers also run
  runHeavyTrigger(level, m_state.location);
  m_state.fallspeed = core::Speed{0};
  m_state.falling = false;
  m_state.goalAnimState = toAnimState(VeskStateId::Death);
  // set as both the goal and the required state, so the death animation follows the fall
  m_state.requiredAnimState = toAnimState(VeskStateId::Death);
}

void Doppelganger::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  ModelObject::serialize(ser);
  ser("killed", m_killed, "centerX", m_centerX, "centerZ", m_centerZ);
}

void Doppelganger::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  ModelObject::deserialize(ser);
  // saves without the centre load the defaults, the same values a new doppelganger starts with
  ser("killed", m_killed, "centerX", serialization::Default{m_centerX, DefaultCenterX}, "centerZ",
    serialization::Default{m_centerZ, DefaultCenterZ});
}
} // namespace engine::objects
