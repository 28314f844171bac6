/*
 * Runs the scion objects through the player's collisions and their own updates. ScionPiece and
 * ScionPiece4 turn to face the player, test the player against fixed interaction limits, and on
 * the held action start the player's pick-up animation under a cinematic camera. ScionPiece then
 * waits for the frame at which the hand holds it and takes itself into the inventory. ScionPiece3
 * counts ticks once its health is gone to run an explosion sequence, and ScionHolder only animates
 * and passes collisions to the shared player collision.
 */
#include "scionpiece.h"

#include "engine/cameracontroller.h"
#include "engine/inventory.h"
#include "engine/particle.h"
#include "engine/player.h"
#include "engine/skeletalmodelnode.h"
#include "engine/spriteparticles.h"
#include "engine/world.h"
#include "levelobjecthelpers.h"
#include "render/scene/node.h"
#include "util/helpers.h"
#include "veskinteraction.h"
#include "veskobject.h"

namespace engine::objects
{
namespace
{
// x within 10 degrees, y and z exactly as the piece, which turns to the player before every test
const InteractionLimits& getScionLimits()
{
  // A function-local static, so the limits are built on first use and then shared by every piece.
  static const InteractionLimits limits{
    {{core::Length{-256}, core::Length{256}}, {core::Length{540}, core::Length{740}},
      {core::Length{-350}, core::Length{-200}}},
    {core::Angle{static_cast<int32_t>(0xF8E40000u)}, core::Angle{0}, core::Angle{0}},
    {core::Angle{0x071C0000}, core::Angle{0}, core::Angle{0}}};
  return limits;
}

const InteractionLimits& getScion4Limits()
{
  // Compared with the sprite piece's limits, the y range is wider and the z range reaches deeper,
  // and the rotation bounds are the same.
  static const InteractionLimits limits{
    {{core::Length{-256}, core::Length{256}}, {core::Length{-206}, core::Length{306}},
      {core::Length{-862}, core::Length{-200}}},
    {core::Angle{static_cast<int32_t>(0xF8E40000u)}, core::Angle{0}, core::Angle{0}},
    {core::Angle{0x071C0000}, core::Angle{0}, core::Angle{0}}};
  return limits;
}

// alignForInteraction puts the player at this offset from the sprite piece, and Scion4Approach is
// the pose the player steps towards at the model piece.
const core::GenericVec<core::Length> ScionPlacement{core::Length{0}, core::Length{640}, core::Length{-310}};
const core::GenericVec<core::Length> Scion4Approach{core::Length{0}, core::Length{280}, core::Length{-407}};
// The frame of the pick-up animation at which the piece is in the hand.
constexpr core::Frame TakingFrame{44};
// Length of ScionPiece3's explosion sequence in ticks.
constexpr int32_t SequenceTicks = 90;

void faceVesk(ObjectState& state, const VeskObject& vesk)
{
  // Only the yaw is copied, so the piece's pitch and roll become zero and its facing matches the
  // player's before the limits compare them.
  state.rotation = core::QXRotation{core::Angle{0}, vesk.m_state.rotation.y, core::Angle{0}};
}
} // namespace

ScionPiece::ScionPiece(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::Sprite*>& sprite)
    : SpriteObject{name, world, room, item, true, sprite, false}
{
}

ScionPiece::ScionPiece(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : SpriteObject{name, world, location, false}
{
}

ScionPiece::~ScionPiece() = default;

void ScionPiece::collide(CollisionInfo& /*collisionInfo*/)
{
  auto& level = getLevel(getWorld());
  auto& vesk = getVeskObject(level);
  faceVesk(m_state, vesk);
  if(!getScionLimits().canInteract(m_state, vesk.m_state))
    return;

  // There are two stages. Outside the pick-up animation, the input starts it; during it, the piece
  // only waits for the taking frame.
  if(vesk.m_state.currentAnimState != toAnimState(VeskStateId::PickUp))
  {
    if(!isActionHeld(vesk) || !isReadyToUse(vesk))
      return;
    // Placement, animation, hand status and camera are all set in this one tick, and the return
    // leaves the taking check to later ticks.
    vesk.alignForInteraction(ScionPlacement, m_state);
    startAlternativeVeskAnimation(vesk, 0, VeskStateId::PickUp);
    vesk.handStatus = HandStatus::Grabbing;
    level.getCameraController().startCinematic(vesk.m_state.location.position, vesk.m_state.rotation);
    return;
  }

  // The frame must match exactly, so the piece is taken only on the tick whose animation frame is
  // 44.
  if(vesk.getSkeleton()->getFrameInAnimation() != TakingFrame)
    return;
  m_state.triggerState = TriggerState::Invisible;
  auto& player = level.getPlayer();
  ++player.pickups;
  // put returns the count that the pickup widget then shows.
  const auto count = player.getInventory().put(m_state.type, &level);
  level.addPickupWidget(*getSprite(), count);
  // With its node's children gone, nothing of the piece is drawn, and the false collidable flag is
  // what deserialize reads to hide it again after loading.
  render::scene::removeAllChildren(gsl_lite::make_not_null(getNode()));
  m_state.collidable = false;
}

void ScionPiece::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  SpriteObject::deserialize(ser);
  // after the steps that the sprite object queued while the document was read
  ser.lazy(
    [this](const serialization::Deserializer<ObjectWorld>& outer)
    {
      outer.lazy(
        [this](const serialization::Deserializer<ObjectWorld>&)
        {
          if(!m_state.collidable)
            render::scene::removeAllChildren(gsl_lite::make_not_null(getNode()));
        });
    });
}

ScionPiece3::ScionPiece3(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, false}
{
}

ScionPiece3::ScionPiece3(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

ScionPiece3::~ScionPiece3() = default;

void ScionPiece3::update()
{
  // While the piece is alive the counter stays at zero, so a sequence always begins at its first
  // step.
  if(m_state.health > core::Health{0})
  {
    m_counter = 0;
    stepAnimation();
    return;
  }

  auto& level = getLevel(getWorld());
  // Runs once, on the first tick after the health is gone: it hides the piece, sets its health to
  // InstantDeath and runs the heavy trigger at its location.
  if(m_counter == 0)
  {
    m_state.triggerState = TriggerState::Invisible;
    m_state.health = ObjectState::InstantDeath;
    runHeavyTrigger(level, m_state.location);
  }

  // Ticks 0, 10, and so on up to 80 each make one explosion at a random offset from a point 500
  // less in y than the piece, with the shrapnel sound and a camera shake.
  if(m_counter % 10 == 0)
  {
    const auto r1 = util::rand15s(core::Length{512});
    const auto r2 = util::rand15s(core::Length{64});
    const auto r3 = util::rand15s(core::Length{512});
    const auto& p = m_state.location.position;
    const Location location{m_state.location.room, {p.x + r3, p.y + r2 - core::Length{500}, p.z + r1}};
    const auto explosion = std::make_shared<ExplosionParticle>(location, level, core::Length{0}, core::QXRotation{});
    spawnParticle(level, gsl_lite::make_not_null(explosion), false, QX1SoundEffect::ShrapnelExplosion);
    level.getCameraController().setShakeAmplitude(core::Length{-200});
  }

  // The counter is raised before the test, so the piece deactivates at the end of its 90th tick,
  // after the last explosion at tick 80.
  if(++m_counter == SequenceTicks)
    deactivate();
}

ScionPiece4::ScionPiece4(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, false}
{
}

ScionPiece4::ScionPiece4(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

ScionPiece4::~ScionPiece4() = default;

void ScionPiece4::update()
{
  stepAnimation();
}

void ScionPiece4::collide(CollisionInfo& /*collisionInfo*/)
{
  auto& level = getLevel(getWorld());
  auto& vesk = getVeskObject(level);
  faceVesk(m_state, vesk);
  // Every check comes before any change. Unlike ScionPiece, there is no second stage waiting for a
  // taking frame.
  if(!isActionHeld(vesk) || !isReadyToUse(vesk) || !getScion4Limits().canInteract(m_state, vesk.m_state))
    return;

  // one step; the pick-up starts whether or not the pose is reached
  (void)vesk.approachObjectPose(Scion4Approach, *this);
  startAlternativeVeskAnimation(vesk, 0, VeskStateId::PickUp);
  vesk.handStatus = HandStatus::Grabbing;
  const auto& r = vesk.m_state.rotation;
  // The camera takes the player's position and rotation, with only the yaw shifted by the
  // constant.
  level.getCameraController().startCinematic(
    vesk.m_state.location.position, core::QXRotation{r.x, r.y - core::Angle{0x40000000}, r.z});
}

ScionHolder::ScionHolder(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, false}
{
}

ScionHolder::ScionHolder(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

ScionHolder::~ScionHolder() = default;

void ScionHolder::update()
{
  stepAnimation();
}

void ScionHolder::collide(CollisionInfo& collisionInfo)
{
  collideWithVesk(collisionInfo, true);
}
} // namespace engine::objects
