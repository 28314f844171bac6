/*
 * Each tick, while fully activated and while the player is within 20480 on every axis of the
 * emitter, adds one splash particle at the emitter's own location and parents it to its room's
 * scene node.
 */
#include "waterfallmist.h"

#include "engine/particle.h"
#include "engine/spriteparticles.h"
#include "engine/world.h"
#include "levelobjecthelpers.h"

#include <cstdlib>

namespace engine::objects
{
namespace
{
constexpr int32_t Reach = 20480;
} // namespace

WaterfallMist::WaterfallMist(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : NullRenderModelObject{name, world, room, item, true, model}
{
}

WaterfallMist::WaterfallMist(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : NullRenderModelObject{world, location}
{
}

WaterfallMist::~WaterfallMist() = default;

void WaterfallMist::update()
{
  if(!m_state.activationState.isFullyActivated())
    return;

  auto& level = getLevel(getWorld());
  const auto d = m_state.location.position - level.getVeskPosition();
  // This is a box test, not a distance. A player 20481 away on x alone stops the mist, while one
  // 20480 away on all three axes still gets it.
  if(std::abs(d.x.get()) > Reach || std::abs(d.y.get()) > Reach || std::abs(d.z.get()) > Reach)
    return;

  spawnParticle(level, gsl_lite::make_shared<SplashParticle>(m_state.location, level, true), false);
}
} // namespace engine::objects
