/*
 * Lets the player pick up an item lying in the level. Each collision reads the player's underwater
 * state and sends land and diving cases to their own handler; a swimming player gets nothing. Both
 * handlers first test the interaction limits between the pickup and the player. If the player is
 * already in the pick-up state, the item is taken on one exact frame. Otherwise, when Action is
 * held and the player stands or floats still, the player's animation is driven into the pick-up
 * state at once. Taking fills the inventory, shows widgets and empties the node, and loading hides
 * it again when it was taken.
 */
#include "pickupobject.h"
#include "animstate.h"

#include "core/elementat.h"
#include "core/logging.h"
#include "engine/interactionlimits.h"
#include "engine/player.h"
#include "engine/skeletalmodelnode.h"
#include "engine/veskstateids.h"
#include "engine/world.h"
#include "engine/world/animation.h"
#include "engine/world/skeletalmodeltype.h"
#include "engine/world/worldgeometry.h"
#include "hid/inputhandler.h"
#include "levelobjecthelpers.h"
#include "render/scene/node.h"
#include "veskobject.h"

#include <set>

namespace engine::objects
{
namespace
{
// Skeleton frames compared for equality, so the item is taken only on the tick the player's
// animation shows exactly this frame.
constexpr core::Frame LandPickUpFrame{3443};
constexpr core::Frame UnderwaterPickUpFrame{2970};
// The pitch given to the pickup before the underwater limit test, so the limits are measured
// against a tilted pickup.
constexpr core::Angle UnderwaterPitch{-0x11C70000};
// where the player floats while grabbing under water, and where it stands on land, in the pickup's frame
const core::GenericVec<core::Length> UnderwaterGrabOffset{core::Length{0}, core::Length{-200}, core::Length{-350}};
// Passed to alignTransform so the player is put at this offset from the pickup before the
// animation starts.
const core::GenericVec<core::Length> LandAlignOffset{core::Length{0}, core::Length{0}, core::Length{-100}};
// the player's skeleton part that shows the picked-up shotgun, from the model that carries it
constexpr std::size_t ShotgunMeshPart = 7;
// frames the player's animation may run past its chain before a pick-up is given up
constexpr std::size_t PickUpFrameMargin = 16;

// A function-local static, built on the first land collision and reused by every pickup after
// that.
const InteractionLimits& landLimits()
{
  static const InteractionLimits limits{
    core::BoundingBox{{core::Length{-256}, core::Length{256}}, {core::Length{-100}, core::Length{100}},
      {core::Length{-256}, core::Length{100}}},
    {core::Angle{-0x071C0000}, core::Angle{0}, core::Angle{0}},
    {core::Angle{0x071C0000}, core::Angle{0}, core::Angle{0}}};
  return limits;
}

// The box is symmetric on all three axes, and every angle component gets the same bound, unlike
// the land limits.
const InteractionLimits& underwaterLimits()
{
  static const InteractionLimits limits{
    core::BoundingBox{{core::Length{-512}, core::Length{512}}, {core::Length{-512}, core::Length{512}},
      {core::Length{-512}, core::Length{512}}},
    {core::Angle{-0x20000000}, core::Angle{-0x20000000}, core::Angle{-0x20000000}},
    {core::Angle{0x20000000}, core::Angle{0x20000000}, core::Angle{0x20000000}}};
  return limits;
}

// The frames of the animation and of every animation it leads on to, each counted once.
std::size_t chainFrameCount(const world::Animation& start)
{
  // The nextAnimation links can loop back, so the set stops the walk at the first repeated
  // animation as well as at null. For example, A (frames 10 to 19) leading to B (20 to 24) leading
  // back to A gives 10 + 5 = 15.
  std::set<const world::Animation*> seen;
  std::size_t frames = 0;
  for(const auto* anim = &start; anim != nullptr && seen.emplace(anim).second; anim = anim->nextAnimation)
    frames += static_cast<std::size_t>((anim->lastFrame - anim->firstFrame).get()) + 1;
  return frames;
}
} // namespace

PickupObject::PickupObject(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::Sprite*>& sprite)
    : SpriteObject{name, world, room, item, true, sprite, true}
{
}

PickupObject::PickupObject(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const Location& location)
    : SpriteObject{name, world, location, true}
{
}

void PickupObject::collide(CollisionInfo& /*collisionInfo*/)
{
  // A dynamic_cast to a reference throws std::bad_cast when the player object is not a VeskObject.
  auto& vesk = dynamic_cast<VeskObject&>(m_world->getObjectManager().getVesk());
  // the pickup always faces the way the player faces
  m_state.rotation.y = vesk.m_state.rotation.y;
  // Only the yaw is copied from the player; roll is always zeroed, and the pitch is set by the
  // handler that runs.
  m_state.rotation.z = core::Angle{0};

  switch(vesk.underwaterState)
  {
  case UnderwaterState::Diving:
    collideUnderwater(vesk);
    break;
  case UnderwaterState::OnLand:
    collideOnLand(vesk);
    break;
  // A player swimming at the surface can never pick anything up.
  case UnderwaterState::Swimming:
    break;
  }
}

void PickupObject::collideUnderwater(VeskObject& vesk)
{
  // The pitch is written on every underwater collision, before the limit test reads the pickup's
  // state.
  m_state.rotation.x = UnderwaterPitch;
  if(!underwaterLimits().canInteract(m_state, vesk.m_state))
    return;

  // While the pick-up animation runs, the start conditions below must not be checked again, so
  // this branch always returns.
  if(vesk.m_state.currentAnimState == toAnimState(VeskStateId::PickUp))
  {
    if(vesk.getSkeletonFrame() == UnderwaterPickUpFrame)
      take();
    return;
  }

  // The pick-up starts only when approachObjectPose returns true; while it returns false, nothing
  // happens this tick.
  if(!vesk.getInputHandler().hasAction(hid::Action::Action) ||
     vesk.m_state.currentAnimState != toAnimState(VeskStateId::UnderwaterStop) ||
     !vesk.approachObjectPose(UnderwaterGrabOffset, *this))
    return;

  // The goal is PickUp only while enterPickUpState drives the animation. It is then set back, so
  // the next transition out of PickUp leads to UnderwaterStop. The result is ignored here, and on
  // failure the fallback is the same state anyway.
  vesk.m_state.goalAnimState = toAnimState(VeskStateId::PickUp);
  (void)enterPickUpState(vesk, toAnimState(VeskStateId::UnderwaterStop));
  vesk.m_state.goalAnimState = toAnimState(VeskStateId::UnderwaterStop);
}

void PickupObject::collideOnLand(VeskObject& vesk)
{
  m_state.rotation.x = core::Angle{0};
  if(!landLimits().canInteract(m_state, vesk.m_state))
    return;

  if(vesk.m_state.currentAnimState == toAnimState(VeskStateId::PickUp))
  {
    if(vesk.getSkeletonFrame() != LandPickUpFrame)
      return;
    // Only the shotgun sprite changes the player's look. Part 7 of the player's skeleton takes the
    // mesh of the same part from the VeskShotgunAnim model, which the assertion requires to exist.
    if(m_state.type.get() == static_cast<uint16_t>(QX1ItemId::ShotgunSprite))
    {
      const auto& shotgun = getLevel(*m_world).getWorldGeometry().findAnimatedModelForType(
        core::TypeId{static_cast<uint16_t>(QX1ItemId::VeskShotgunAnim)});
      gsl_Assert(shotgun != nullptr);
      const auto& skeleton = vesk.getSkeleton();
      skeleton->getMeshPart(ShotgunMeshPart).mesh = core::elementAt(shotgun->bones, ShotgunMeshPart).mesh;
      // Rebuilt after the part swap, so the new mesh shows.
      skeleton->rebuildMesh();
    }
    take();
    return;
  }

  // On land, the player needs Action held, free hands, not falling, and the Stop state.
  if(!vesk.getInputHandler().hasAction(hid::Action::Action) || vesk.handStatus != HandStatus::None ||
     vesk.m_state.falling || vesk.m_state.currentAnimState != toAnimState(VeskStateId::Stop))
    return;

  vesk.alignTransform(LandAlignOffset, m_state);
  vesk.m_state.goalAnimState = toAnimState(VeskStateId::PickUp);
  const bool entered = enterPickUpState(vesk, toAnimState(VeskStateId::Stop));
  vesk.m_state.goalAnimState = toAnimState(VeskStateId::Stop);
  // the pick-up animation frees the hands again
  if(entered)
    vesk.handStatus = HandStatus::Grabbing;
}

bool PickupObject::enterPickUpState(VeskObject& vesk, core::AnimStateId fallback) const
{
  // The bound is the frame count of the current animation chain plus the margin. For example, a
  // chain of 30 and 20 frames allows 66 runs of handleAnimCommands.
  const auto limit = chainFrameCount(*vesk.getSkeleton()->getAnim()) + PickUpFrameMargin;
  for(std::size_t frame = 0; frame < limit; ++frame)
  {
    if(vesk.m_state.currentAnimState == toAnimState(VeskStateId::PickUp))
      return true;
    vesk.handleAnimCommands();
  }
  // A last check after the loop, because the final call may have reached the state.
  if(vesk.m_state.currentAnimState == toAnimState(VeskStateId::PickUp))
    return true;

  BOOST_LOG_TRIVIAL(warning) << "The player's animation did not reach the pick-up state within " << limit
                             << " frames, " << getNode()->getName() << " is not picked up";
  // The goal is handed back, so a failed start does not leave PickUp as the player's goal.
  vesk.m_state.goalAnimState = fallback;
  return false;
}

void PickupObject::take()
{
  auto& level = getLevel(*m_world);
  // Invisible together with collidable false marks a taken pickup.
  m_state.triggerState = TriggerState::Invisible;
  auto& player = level.getPlayer();
  ++player.pickups;

  // The type and sprite are kept, because the inventory's put may change this object's type. The
  // first widget shows the current sprite with the returned count. A changed type adds a second
  // widget with the original sprite and a count of 1.
  const auto type = m_state.type;
  const auto* sprite = getSprite().get();
  const auto count = player.getInventory().put(type, &level);
  level.addPickupWidget(*getSprite(), count);
  if(m_state.type != type)
    level.addPickupWidget(*sprite, 1);

  hideDisplay();
  m_state.collidable = false;
}

void PickupObject::hideDisplay()
{
  // Only the node's children are removed; the node itself stays in the scene.
  render::scene::removeAllChildren(gsl_lite::make_not_null(getNode()));
}

void PickupObject::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  // Two lazy levels push hideDisplay past the callbacks queued at the first level. A false
  // collidable marks a pickup that take emptied before the save.
  SpriteObject::deserialize(ser);
  // after the object base has put the node back into its room
  ser.lazy(
    [this](const serialization::Deserializer<ObjectWorld>& outer)
    {
      outer.lazy(
        [this](const serialization::Deserializer<ObjectWorld>&)
        {
          if(!m_state.collidable)
            hideDisplay();
        });
    });
}
} // namespace engine::objects
