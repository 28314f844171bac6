/*
 * Drives a wall dart gun: update turns activation into the Idle or Firing goal, and fire spawns a
 * dart at the muzzle with a smoke puff. The muzzle offset depends on the axis nearest the gun's
 * heading. A firing cycle fires at frame 0 even after deactivation has set the goal back to Idle.
 * Without a dart model, the gun only plays its sound and logs one warning.
 */
#include "dartgun.h"

#include "core/logging.h"
#include "dart.h"
#include "dynamicobject.h"
#include "engine/skeletalmodelnode.h"
#include "engine/spriteparticles.h"
#include "levelobjecthelpers.h"

namespace engine::objects
{
using namespace core::literals;

namespace
{
constexpr core::AnimStateId Idle{uint16_t{0}};
constexpr core::AnimStateId Firing{uint16_t{1}};
// the dart leaves the muzzle this far in front of the wall and above the floor
constexpr core::Length MuzzleDepth{412};
constexpr core::Length MuzzleHeight{512};

// The muzzle is in front of the gun, against its facing.
core::GenericVec<core::Length> muzzleOffset(core::Angle heading)
{
  // Facing +Z puts the muzzle 412 units toward -Z and 512 up (negative y).
  switch(core::axisFromAngle(heading))
  {
  case core::Axis::PosZ:
    return {0_len, -MuzzleHeight, -MuzzleDepth};
  case core::Axis::PosX:
    return {-MuzzleDepth, -MuzzleHeight, 0_len};
  case core::Axis::NegZ:
    return {0_len, -MuzzleHeight, MuzzleDepth};
  case core::Axis::NegX:
    return {MuzzleDepth, -MuzzleHeight, 0_len};
  }
  // Reached only if the axis matches none of the four cases, giving a zero offset.
  return {};
}
} // namespace

DartGun::DartGun(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, false}
{
}

DartGun::DartGun(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

DartGun::~DartGun() = default;

void DartGun::update()
{
  const bool activated = m_state.updateActivationTimer();
  const auto state = m_state.currentAnimState;
  // From Idle, activation only sets the goal, and firing begins once the state is Firing.
  if(activated && state == Idle)
  {
    m_state.goalAnimState = Firing;
    stepAnimation();
    return;
  }
  // Any other state, such as the way back to Idle, only animates.
  if(state != Firing)
  {
    stepAnimation();
    return;
  }
  if(!activated)
    m_state.goalAnimState = Idle;

  if(getSkeleton()->getFrameInAnimation() == core::Frame{0})
    fire();
  stepAnimation();
}

void DartGun::fire()
{
  auto& level = getLevel(getWorld());
  // The dart takes the gun's heading and the muzzle position; it is null when the level has no
  // dart model.
  const auto dart = createDynamicObject<Dart>(level, QX1ItemId::Dart, m_state.location.room, m_state.rotation.y,
    m_state.location.position + muzzleOffset(m_state.rotation.y));
  if(dart != nullptr)
  {
    dart->activate();
    dart->m_state.triggerState = TriggerState::Active;
    const auto smoke = std::make_shared<SmokeParticle>(dart->m_state.location, level, dart->m_state.rotation);
    render::scene::setParent(
      gsl_lite::make_not_null(std::shared_ptr<render::scene::Node>{smoke}), dart->m_state.location.room->node);
    level.getParticles().emplace_back(gsl_lite::make_not_null(std::shared_ptr<Particle>{smoke}));
  }
  else
  {
    // The flag limits the warning to the first failed shot.
    if(!m_warnedNoDartModel)
      BOOST_LOG_TRIVIAL(warning) << getSkeleton()->getName() << ": the level has no dart model; no darts fired";
    m_warnedNoDartModel = true;
  }
  // The sound plays whether or not a dart was created.
  playSoundEffect(QX1SoundEffect::DartgunShoot);
}
} // namespace engine::objects
