/*
 * Runs a ceiling sword that turns while it hangs and drops onto a player beneath it. Construction
 * randomises its heading and turn rate and sets an initial fall speed of 50. On each tick, update
 * turns it. Once the player enters the drop box, update stores a horizontal drift and the sword
 * falls until it passes its floor. Collide pushes the player out and does damage only while the
 * sword falls. The turn rate and the two drift speeds are saved after the model-object keys.
 */
#include "swordofdamocles.h"

#include "engine/collisioninfo.h"
#include "engine/world.h"
#include "levelobjecthelpers.h"
#include "serialization/quantity.h"
#include "util/helpers.h"
#include "veskobject.h"

#include <cstdlib>

namespace engine::objects
{
namespace
{
constexpr core::Health CutDamage{100};
// -2^31 as a bound: each draw lies within +-90 degrees
constexpr core::Angle HeadingSpread{INT32_MIN};
// within +-5.625 degrees a tick
constexpr core::Angle TurnSpread{0x08000000};
// 22.5 degrees
constexpr core::Angle SplatSpread{0x10000000};
constexpr core::Speed InitialFallSpeed{50};
constexpr int32_t Reach = 1536;
constexpr int32_t MaxDrop = 3071;
constexpr core::Length LandingDepth{10};
} // namespace

SwordOfDamocles::SwordOfDamocles(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, true}
{
  // The two draws are summed, so the offset lies within ±180 degrees and is weighted towards zero.
  const auto r1 = util::rand15s(HeadingSpread);
  const auto r2 = util::rand15s(HeadingSpread);
  m_state.rotation.y += r1 + r2;
  m_state.fallspeed = InitialFallSpeed;
  m_rotateSpeed = core::RotationSpeed{util::rand15s(TurnSpread).get()};
  disableScissorTest(*this);
}

SwordOfDamocles::SwordOfDamocles(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

SwordOfDamocles::~SwordOfDamocles() = default;

void SwordOfDamocles::update()
{
  const auto turn = core::Angle{m_rotateSpeed.get()};
  auto& position = m_state.location.position;
  if(m_state.falling)
  {
    m_state.rotation.y += turn;
    // Starting from 50, the speed grows by 6 per tick: 50, 56, … 122, 128, reached after 13 ticks.
    // From 128 on it grows by only 1 per tick.
    m_state.fallspeed += m_state.fallspeed < core::Speed{128} ? core::Speed{6} : core::Speed{1};
    position.y += core::Length{m_state.fallspeed.get()};
    position.x += core::Length{m_dropSpeedX.get()};
    position.z += core::Length{m_dropSpeedZ.get()};
    // Landing puts the sword 10 beyond the floor height, sets its trigger state to Deactivated and
    // clears falling, so neither branch moves it again while it stays like this.
    if(position.y > m_state.floor)
    {
      playSoundEffect(QX1SoundEffect::Clatter);
      position.y = m_state.floor + LandingDepth;
      m_state.triggerState = TriggerState::Deactivated;
      deactivate();
      m_state.falling = false;
    }
  }
  else if(position.y != m_state.floor)
  {
    m_state.rotation.y += turn;
    // A positive d.y means the player is further along y than the sword. For example, with the
    // player 1000 along x and 2000 along y, both tests pass. The sword then drifts 1000 / 32 = 31
    // per tick along x; the integer division truncates toward zero.
    const auto d = getLevel(getWorld()).getVeskPosition() - position;
    if(std::abs(d.x.get()) <= Reach && std::abs(d.z.get()) <= Reach && d.y.get() >= 1 && d.y.get() <= MaxDrop)
    {
      m_state.falling = true;
      m_dropSpeedX = core::Speed{d.x.get() / 32};
      m_dropSpeedZ = core::Speed{d.z.get() / 32};
    }
  }
  snapTransform();
}

void SwordOfDamocles::collide(CollisionInfo& collisionInfo)
{
  auto& level = getLevel(getWorld());
  auto& vesk = getVeskObject(level);
  // Without the player within the collision radius, nothing happens. Pushing also needs the
  // EnableObjectPush policy, but damage does not.
  if(!isNear(vesk, collisionInfo.collisionRadius))
    return;
  if(collisionInfo.hasPolicy(CollisionInfo::PolicyFlags::EnableObjectPush))
    pushVeskOut(collisionInfo, false, true);
  if(!m_state.falling)
    return;

  // While falling, each collision costs 100 health and sprays blood at the sword's heading.
  level.hitVesk(CutDamage);
  spawnBloodOnVesk(level, m_state.location.room, vesk.m_state, m_state.rotation.y, SplatSpread);
}

void SwordOfDamocles::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  ModelObject::serialize(ser);
  ser("rotateSpeed", m_rotateSpeed, "dropSpeedX", m_dropSpeedX, "dropSpeedZ", m_dropSpeedZ);
}

void SwordOfDamocles::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  ModelObject::deserialize(ser);
  ser("rotateSpeed", m_rotateSpeed, "dropSpeedX", m_dropSpeedX, "dropSpeedZ", m_dropSpeedZ);
  disableScissorTest(*this);
}
} // namespace engine::objects
