/*
 * Floor spikes whose update only steps the animation. All the work is in collide. For a living
 * player whose bone spheres touch the spikes, it subtracts health, sprays blood around the player
 * and, if no health is left, plays the spiked death. In that case it also clears falling and pins
 * the player at the spikes' height.
 */
#include "teethspikes.h"

#include "engine/animationids.h"
#include "engine/collisioninfo.h"
#include "engine/veskstateids.h"
#include "engine/world.h"
#include "levelobjecthelpers.h"
#include "util/helpers.h"
#include "veskobject.h"

namespace engine::objects
{
namespace
{
constexpr core::Health SpikeDamage{15};
constexpr core::Speed HarmlessBelow{30};
constexpr int LandingSplats = 20;
// -2^31 as a bound: a heading in (-180, 0] degrees
constexpr core::Angle SplatHeadingBound{INT32_MIN};
constexpr core::Length SplatSpeed{20};
} // namespace

TeethSpikes::TeethSpikes(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, false}
{
}

TeethSpikes::TeethSpikes(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

TeethSpikes::~TeethSpikes() = default;

void TeethSpikes::update()
{
  stepAnimation();
}

void TeethSpikes::collide(CollisionInfo& collisionInfo)
{
  auto& level = getLevel(getWorld());
  auto& vesk = getVeskObject(level);
  auto& player = vesk.m_state;
  // A dead player is ignored, so the death animation is set at most once.
  if(player.health <= core::Health{0})
    return;
  if(!isNear(vesk, collisionInfo.collisionRadius) || !collideBoneSpheres(vesk))
    return;

  // This gives 0 or 1 splats for an ordinary hit.
  auto splats = util::rand15(2);
  if(player.falling)
  {
    // Only a downward fall is a landing. InstantDeath is set first, and the 15 damage is still
    // subtracted from it afterwards.
    if(player.fallspeed > core::Speed{0})
    {
      splats = LandingSplats;
      player.health = ObjectState::InstantDeath;
    }
    player.health -= SpikeDamage;
  }
  else
  {
    // For example, a player moving at 29 takes no damage and gets no blood, while one moving at 30
    // loses 15.
    if(player.speed < HarmlessBelow)
      return;
    player.health -= SpikeDamage;
  }

  for(int i = 0; i < splats; ++i)
  {
    // Each splat lies up to 128 either way on x and z and up to 512 above the player's position,
    // moves at speed 20 and takes a random heading from the bound.
    const auto ra = util::rand15(SplatHeadingBound);
    const auto rz = util::rand15s(core::Length{128});
    const auto ry = util::rand15(core::Length{512});
    const auto rx = util::rand15s(core::Length{128});
    const auto& p = player.location.position;
    spawnBloodSplat(level, Location{player.location.room, {p.x + rx, p.y - ry, p.z + rz}}, SplatSpeed, ra);
  }

  // This death check covers damage from both branches.
  if(player.health > core::Health{0})
    return;
  vesk.setAnimation(AnimationId::SPIKED, std::nullopt);
  player.currentAnimState = player.goalAnimState = core::AnimStateId{static_cast<uint16_t>(VeskStateId::Death)};
  player.falling = false;
  player.location.position.y = m_state.location.position.y;
}
} // namespace engine::objects
