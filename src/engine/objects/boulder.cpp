/*
 * Keeps a boulder waiting until triggered, then rolls it: roll drops it onto the floor, runs each
 * floor's triggers as it passes and stops it when the floor 512 ahead rises above it. Once the
 * activation timer of a stopped boulder runs out, update puts it back at m_startLocation on its
 * first animation. While rolling, touch crushes a standing player outright or knocks back a
 * falling one; otherwise it is solid.
 */
#include "boulder.h"

#include "engine/animationids.h"
#include "engine/cameracontroller.h"
#include "engine/collisioninfo.h"
#include "engine/skeletalmodelnode.h"
#include "engine/veskstateids.h"
#include "engine/world.h"
#include "engine/world/skeletalmodeltype.h"
#include "levelobjecthelpers.h"
#include "loader/file/item.h"
#include "util/helpers.h"
#include "veskobject.h"

#include <algorithm>
#include <cmath>

namespace engine::objects
{
using namespace core::literals;

namespace
{
constexpr core::AnimStateId Waiting{uint16_t{0}};
constexpr core::AnimStateId Rolling{uint16_t{1}};
constexpr core::Speed DropSpeed{-10};
// the boulder rests on a floor this far below it
constexpr core::Length FloorSnap{256};
constexpr core::Length LookAhead{512};
constexpr core::Health AirHitDamage{100};
constexpr int CrushSplats = 15;
// 22.5 degrees
constexpr core::Angle SplatSpread{0x10000000};
// -25 and +170 degrees
constexpr core::QXRotation CrushView{core::Angle{static_cast<int32_t>(0xEE390000)}, core::Angle{0x78E30000}, {}};
} // namespace

Boulder::Boulder(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, true}
    , m_startLocation{room, item.position}
{
  disableScissorTest(*this);
}

Boulder::Boulder(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
    , m_startLocation{location}
{
}

Boulder::~Boulder() = default;

void Boulder::update()
{
  if(m_state.triggerState == TriggerState::Active)
  {
    roll();
  }
  else if(m_state.triggerState == TriggerState::Deactivated && !m_state.updateActivationTimer())
  {
    // The boulder goes back to where it was built, restarting the model's first animation at its
    // first frame with no required state.
    m_state.location.position = m_startLocation.position;
    setCurrentRoom(m_startLocation.room);
    const auto& skeleton = getSkeleton();
    const auto* first = skeleton->getModel().animations;
    gsl_Expects(first != nullptr);
    auto frame = first->firstFrame;
    skeleton->setAnimation(m_state.currentAnimState, first, frame);
    m_state.goalAnimState = m_state.currentAnimState;
    m_state.requiredAnimState = core::AnimStateId{uint16_t{0}};
    deactivate();
  }
  snapTransform();
}

void Boulder::roll()
{
  auto& level = getLevel(getWorld());
  auto& position = m_state.location.position;
  if(position.y < m_state.floor)
  {
    // Fall speed is set only as the fall begins, so an ongoing fall keeps its speed.
    if(!m_state.falling)
    {
      m_state.fallspeed = DropSpeed;
      m_state.falling = true;
    }
  }
  else if(m_state.currentAnimState == Waiting)
  {
    m_state.goalAnimState = Rolling;
  }

  // Kept so a stop can undo this tick's horizontal step.
  const auto oldX = position.x;
  const auto oldZ = position.z;
  stepAnimation();

  const auto sector = m_state.location.resolveSector();
  setCurrentRoom(m_state.location.room);
  const auto floor = level.getCollisionWorld().getFloorHeight(sector, position);
  m_state.floor = floor.height;
  level.handleCommandSequence(floor.trigger, true);

  // Snaps onto floors up to 256 below: with the floor at 1024, y 800 passes as 800 >= 768 and
  // becomes 1024.
  if(position.y >= m_state.floor - FloorSnap)
  {
    m_state.fallspeed = core::Speed{0};
    m_state.falling = false;
    position.y = m_state.floor;
  }

  const auto ahead = m_state.location.moved(util::yawVector(LookAhead, m_state.rotation.y, 0_len));
  // A floor 512 ahead higher than the boulder stops it: back to this tick's x and z, no speed or
  // touch bits, deactivated.
  if(computeFloorAt(level, ahead) < position.y)
  {
    m_state.fallspeed = core::Speed{0};
    m_state.touchBits.reset();
    m_state.speed = core::Speed{0};
    m_state.triggerState = TriggerState::Deactivated;
    position.x = oldX;
    position.z = oldZ;
    position.y = m_state.floor;
    level.stopSoundEffect(QX1SoundEffect::Boulder, &m_state);
  }
}

void Boulder::collide(CollisionInfo& collisionInfo)
{
  if(m_state.triggerState == TriggerState::Invisible)
    return;
  // An inactive or stopped boulder is only an obstacle.
  if(m_state.triggerState != TriggerState::Active)
  {
    collideWithVesk(collisionInfo, true);
    return;
  }

  auto& vesk = getVeskObject(getLevel(getWorld()));
  if(!isNear(vesk, collisionInfo.collisionRadius) || !collideBoneSpheres(vesk))
    return;
  // A player in the air is knocked back and hurt; one on the ground is crushed.
  if(vesk.m_state.falling)
    hitFallingVesk(collisionInfo);
  else
    crushVesk();
}

void Boulder::hitFallingVesk(CollisionInfo& collisionInfo)
{
  auto& level = getLevel(getWorld());
  if(collisionInfo.hasPolicy(CollisionInfo::PolicyFlags::EnableObjectPush))
    pushVeskOut(
      collisionInfo, collisionInfo.hasPolicy(CollisionInfo::PolicyFlags::EnableHitReaction), true);
  level.hitVesk(AirHitDamage);

  auto d = getVeskObject(level).m_state.location.position - m_state.location.position;
  d.y += core::Length{162};
  const auto squared = static_cast<double>(d.x.get()) * d.x.get() + static_cast<double>(d.y.get()) * d.y.get()
                       + static_cast<double>(d.z.get()) * d.z.get();
  // The splat lies 512 from the boulder towards the player raised 162, and 512 up; d = (2048, 0,
  // 0) gives n = 2048 and 512 along x. n is at least 512, so a closer player gives a shorter
  // offset.
  const auto n = std::max<int64_t>(static_cast<int64_t>(std::sqrt(squared)), 512);
  const auto toward = [n](core::Length v)
  {
    return core::Length{static_cast<int32_t>(int64_t{v.get()} * 512 / n)};
  };
  const auto& p = m_state.location.position;
  spawnBloodSplat(level,
    Location{m_state.location.room, {p.x + toward(d.x), p.y + toward(d.y) - 512_len, p.z + toward(d.z)}},
    core::Length{m_state.speed.get()}, m_state.rotation.y);
}

void Boulder::crushVesk()
{
  auto& level = getLevel(getWorld());
  auto& vesk = getVeskObject(level);
  auto& player = vesk.m_state;
  player.isHit = true;
  // isHit is set even on a dead player; the early return limits the crush to the first touch that
  // finds the player alive.
  if(player.health <= core::Health{0})
    return;

  player.health = ObjectState::InstantDeath;
  vesk.setCurrentRoom(m_state.location.room);
  vesk.setAnimation(AnimationId::SQUASH_BOULDER, std::nullopt);
  auto& camera = level.getCameraController();
  camera.setModifier(CameraModifier::FollowCenter);
  camera.setCinematicBaseRotation(CrushView);
  player.rotation = {0_deg, m_state.rotation.y, 0_deg};
  player.currentAnimState = player.goalAnimState
    = core::AnimStateId{static_cast<uint16_t>(VeskStateId::BoulderDeath)};
  // Off land the player's speeds are zeroed as well.
  if(vesk.underwaterState != UnderwaterState::OnLand)
  {
    player.speed = core::Speed{0};
    player.fallspeed = core::Speed{0};
  }

  // Splats land at random offsets around the player, thrown at twice the boulder's speed.
  for(int i = 0; i < CrushSplats; ++i)
  {
    const auto dz = util::rand15s(core::Length{128});
    const auto dy = util::rand15s(core::Length{512});
    const auto dx = util::rand15s(core::Length{128});
    const auto da = util::rand15s(SplatSpread);
    const auto& p = player.location.position;
    spawnBloodSplat(level, Location{m_state.location.room, {p.x + dx, p.y - dy, p.z + dz}},
      core::Length{2 * m_state.speed.get()}, m_state.rotation.y + da);
  }
}

void Boulder::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  ModelObject::deserialize(ser);
  // Scissor testing stays off after load, as in the level constructor.
  disableScissorTest(*this);
}
} // namespace engine::objects
