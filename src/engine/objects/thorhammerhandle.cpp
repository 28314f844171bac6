/*
 * Runs the hammer trap's handle and owns its head. The constructor builds a ThorHammerBlock from a
 * copy of the handle's item with only its type changed, registers it with the object manager and
 * activates it. Update walks the states from resting to raised, striking and struck. Past frame 30
 * of the strike it can kill a player near the head. In the struck state it runs the heavy trigger
 * and raises the floor where the head lies. After every step, keepBlockInStep copies the handle's
 * animation, frame and state onto the head, which is saved as an object reference under "block".
 */
#include "thorhammerhandle.h"

#include "core/logging.h"
#include "engine/animationids.h"
#include "engine/items_qx1.h"
#include "engine/objectmanager.h"
#include "engine/skeletalmodelnode.h"
#include "engine/veskstateids.h"
#include "engine/world.h"
#include "engine/world/skeletalmodeltype.h"
#include "levelobjecthelpers.h"
#include "loader/file/item.h"
#include "serialization/objectreference.h"
#include "thorhammerblock.h"
#include "util/helpers.h"
#include "veskobject.h"

#include <boost/throw_exception.hpp>
#include <cstdlib>
#include <stdexcept>

namespace engine::objects
{
using namespace core::literals;

namespace
{
constexpr core::AnimStateId Resting{uint16_t{0}};
constexpr core::AnimStateId Raised{uint16_t{1}};
constexpr core::AnimStateId Striking{uint16_t{2}};
constexpr core::AnimStateId Struck{uint16_t{3}};
// the head comes down after this frame of the strike
constexpr core::Frame StrikeFrame{30};
constexpr core::Length HeadReach{3072};
// the player dies with both x and z closer than this to the head
constexpr int32_t HeadHalfWidth = 520;
// the landed head raises the floor by two sectors
constexpr core::Length HeadHeight{-2048};
// the index the head's name carries
constexpr std::size_t BlockNameIndex = 999999;

const world::SkeletalModelType& getBlockModel(world::World& level)
{
  // This is a precondition: a level without a model for the head type fails here, before any head
  // is made.
  const auto* model = level.findAnimatedModelForType(core::TypeId{static_cast<uint16_t>(QX1ItemId::ThorHammerBlock)});
  gsl_Expects(model != nullptr);
  return *model;
}

// Where the head lands: exactly one reach along the handle's axis.
core::GenericVec<core::Length> headOffset(core::Angle heading)
{
  // Only the four axis-aligned headings are handled. For example, 90 degrees gives (3072, 0, 0),
  // and any other heading throws domain_error from land.
  if(heading == 0_deg)
    return {0_len, 0_len, HeadReach};
  if(heading == 90_deg)
    return {HeadReach, 0_len, 0_len};
  if(heading == 180_deg)
    return {0_len, 0_len, -HeadReach};
  if(heading == -90_deg)
    return {-HeadReach, 0_len, 0_len};
  BOOST_THROW_EXCEPTION(std::domain_error{"invalid rotation"});
}
} // namespace

ThorHammerHandle::ThorHammerHandle(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, false}
{
  // The copy keeps the handle's position, heading and room, so the head starts where the handle
  // stands.
  auto blockItem = item;
  blockItem.type = core::TypeId{static_cast<uint16_t>(QX1ItemId::ThorHammerBlock)};
  const auto& blockModel = getBlockModel(getLevel(*world));
  m_block = std::make_shared<ThorHammerBlock>(
    formatObjectName(blockItem.type, BlockNameIndex), world, room, blockItem, &blockModel);
  // The manager gets its own shared pointer to the same head, so the manager and the handle share
  // ownership.
  world->getObjectManager().registerObject(gsl_lite::make_not_null(std::shared_ptr<Object>{m_block}));
  m_block->activate();
  m_block->m_state.triggerState = TriggerState::Active;
  disableScissorTest(*this);
}

ThorHammerHandle::ThorHammerHandle(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

ThorHammerHandle::~ThorHammerHandle() = default;

void ThorHammerHandle::update()
{
  const auto state = m_state.currentAnimState;
  if(state == Resting)
  {
    if(m_state.updateActivationTimer())
    {
      m_state.goalAnimState = Raised;
    }
    else
    {
      // A failed activation test while resting parks the handle with trigger state Inactive, so it
      // can be triggered again.
      deactivate();
      m_state.triggerState = TriggerState::Inactive;
    }
  }
  else if(state == Raised)
  {
    // While raised, the test is repeated every tick, choosing between striking and going back to
    // rest.
    m_state.goalAnimState = m_state.updateActivationTimer() ? Striking : Resting;
  }
  else if(state == Striking)
  {
    // Strike runs on every striking tick after frame 30. Its health check stops it from acting
    // again once the player is dead.
    if(getSkeleton()->getFrameInAnimation() > StrikeFrame)
      strike();
  }
  else if(state == Struck)
  {
    land();
  }

  stepAnimation();
  keepBlockInStep();
}

void ThorHammerHandle::strike()
{
  auto& vesk = getVeskObject(getLevel(getWorld()));
  auto& player = vesk.m_state;
  if(player.health <= core::Health{0})
    return;
  // The head lies 3072 along the handle's heading. The player dies only with both x and z closer
  // than 520 to that point. For example, a player 428 away on x and 100 on z dies, while one 528
  // away on x survives.
  const auto head = m_state.location.position + util::yawVector(HeadReach, m_state.rotation.y, 0_len);
  const auto& p = player.location.position;
  if(std::abs((p.x - head.x).get()) >= HeadHalfWidth || std::abs((p.z - head.z).get()) >= HeadHalfWidth)
    return;

  player.health = ObjectState::InstantDeath;
  vesk.setAnimation(AnimationId::SQUASH_BOULDER, std::nullopt);
  player.currentAnimState = player.goalAnimState
    = core::AnimStateId{static_cast<uint16_t>(VeskStateId::BoulderDeath)};
  player.location.position.y = m_state.location.position.y;
  player.falling = false;
}

void ThorHammerHandle::land()
{
  auto& level = getLevel(getWorld());
  runHeavyTrigger(level, m_state.location);
  const auto offset = headOffset(m_state.rotation.y);
  // If the player has no health, the floor under the head is left unpatched.
  if(level.getVeskHealth() > core::Health{0})
    world::patchHeightsForBlock(getLevel(getWorld()), m_state.location.moved(offset), HeadHeight);
  deactivate();
  // Deactivated, set together with deactivate, ends the cycle. The resting branch that re-arms the
  // handle is not reached from here.
  m_state.triggerState = TriggerState::Deactivated;
}

void ThorHammerHandle::keepBlockInStep()
{
  // The location constructor creates no head, so this returns early until m_block is set, for
  // example by deserialize.
  if(m_block == nullptr)
    return;
  const auto& skeleton = *getSkeleton();
  // The index is the position of the current animation within the handle model's animation array.
  // The head then plays the animation with the same index.
  const auto index = static_cast<std::size_t>(skeleton.getAnim() - skeleton.getModel().animations);
  const auto& blockSkeleton = m_block->getSkeleton();
  const auto& blockModel = blockSkeleton->getModel();
  // The head model's animation count is looked up once and cached for later ticks.
  if(!m_blockAnimationCount.has_value())
    m_blockAnimationCount = getLevel(getWorld()).getWorldGeometry().getAnimationCount(blockModel);
  // A missing index is logged only once. The head keeps its own animation and state rather than
  // taking an invalid entry.
  if(index >= *m_blockAnimationCount)
  {
    if(!m_warnedMissingBlockAnimation)
      BOOST_LOG_TRIVIAL(warning) << getSkeleton()->getName() << ": the hammer block's model has no animation "
                                 << index << "; the block keeps its animation";
    m_warnedMissingBlockAnimation = true;
    return;
  }
  // The head takes the handle's current frame within that animation, so both parts stay on the
  // same frame.
  blockSkeleton->setAnimationAtLocalFrame(&blockModel.animations[index], skeleton.getFrameInAnimation());
  m_block->m_state.currentAnimState = m_state.currentAnimState;
}

void ThorHammerHandle::collide(CollisionInfo& collisionInfo)
{
  pushVeskOutOfHammer(*this, collisionInfo);
}

void ThorHammerHandle::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  ModelObject::serialize(ser);
  // The head is written as a reference to an object that is serialised elsewhere, and reading the
  // same key restores m_block.
  ser("block", serialization::ObjectReference{m_block});
}

void ThorHammerHandle::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  ModelObject::deserialize(ser);
  ser("block", serialization::ObjectReference{m_block});
  disableScissorTest(*this);
}
} // namespace engine::objects
