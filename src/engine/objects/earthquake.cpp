/*
 * Makes the camera shake with a sound while the object's activation timer holds. Each active tick
 * takes up to two independent rand15 draws. The first can cause a hard shake, and only if it fails
 * does the second allow a light jolt.
 */
#include "earthquake.h"

#include "engine/cameracontroller.h"
#include "engine/world.h"
#include "levelobjecthelpers.h"
#include "util/helpers.h"

namespace engine::objects
{
namespace
{
// Out of rand15's range, this is one in 128 for the hard shake. The light jolt is one in 32 of the
// ticks left over, about 3.1 percent of all ticks.
constexpr int HardShakeChance = 256;
constexpr int LightJoltChance = 1024;
// negative: a random shake fading by 5 a tick
constexpr core::Length HardShake{-150};
// positive: a single jolt
constexpr core::Length LightJolt{50};
} // namespace

Earthquake::Earthquake(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : NullRenderModelObject{name, world, room, item, true, model}
{
}

Earthquake::Earthquake(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : NullRenderModelObject{world, location}
{
}

Earthquake::~Earthquake() = default;

void Earthquake::update()
{
  // an inactive or expired timer leaves the camera alone
  if(!m_state.updateActivationTimer())
    return;

  auto& camera = getLevel(getWorld()).getCameraController();
  if(util::rand15() < HardShakeChance)
  {
    camera.setShakeAmplitude(HardShake);
    getWorld().playSoundEffect(QX1SoundEffect::Boulder, nullptr);
  }
  else if(util::rand15() < LightJoltChance)
  {
    camera.setShakeAmplitude(LightJolt);
    getWorld().playSoundEffect(QX1SoundEffect::BigFloorImpact, nullptr);
  }
}
} // namespace engine::objects
