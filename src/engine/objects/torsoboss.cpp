/*
 * Drives the torso boss each tick. It perceives, takes the bearing of the AI target relative to
 * its yaw, and lets chooseStates pick turns, forward steps and three attacks from the current
 * animation state. While falling it only steps its animation until it passes its floor, then
 * lands. Once its trigger state reads Deactivated it shatters, runs the trigger under it and is
 * killed. m_hasHitVesk and m_turnStartFrame carry the progress of an attack or turn across ticks
 * and are saved with it.
 */
#include "torsoboss.h"

#include "animstate.h"
#include "engine/cameracontroller.h"
#include "engine/creatureai.h"
#include "engine/items_qx1.h"
#include "engine/player.h"
#include "engine/skeletalmodelnode.h"
#include "engine/skeletalmodelworld.h"
#include "engine/world.h"
#include "engine/world/animation.h"
#include "engine/world/animationchecks.h"
#include "engine/world/skeletalmodeltype.h"
#include "serialization/quantity.h"
#include "shatter.h"
#include "util/helpers.h"
#include "veskinteraction.h"
#include "veskobject.h"

#include <algorithm>
#include <bitset>

namespace engine::objects
{
using namespace core::literals;

namespace
{
// Compared with info.distance as squares: 2600 units gives 6,760,000.
constexpr int32_t ForwardRange = 2600 * 2600;
constexpr int32_t DeadlyRange = 2250 * 2250;
constexpr core::Health AttackDamage{500};
constexpr core::Health ContactDamage{5};
// a player with more health than this is only ever met with attacks A and B
constexpr core::Health DeadlyAttackHealth{500};
constexpr core::Angle TurnLimit = 45_deg;
constexpr core::Angle ForwardTurn = 3_deg;
constexpr core::Length ShrapnelDamage{250};
constexpr core::Length KillCameraDistance{2048};
constexpr core::Length LandingShake{500};

} // namespace

TorsoBoss::TorsoBoss(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : AIAgent{name, world, room, item, model}
{
}

TorsoBoss::TorsoBoss(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : AIAgent{world, location}
{
}

TorsoBoss::~TorsoBoss() = default;

void TorsoBoss::update()
{
  beginUpdate();
  auto headTarget = 0_deg;

  if(m_state.health < core::Health{1})
  {
    // a model without the death animation: the creature does not die
    if(m_state.currentAnimState != toAnimState(TorsoBossState::Dead))
      (void)playAnimation(DeathAnimation, toAnimState(TorsoBossState::Dead));
  }
  else
  {
    // Runs only while health is 1 or more; a dying boss skips perception and state choice, but its
    // head and movement are still updated below.
    const auto perception = perceive(true);
    headTarget = perception.headTarget;
    const auto& target = m_creatureInfo->target;
    const auto& position = m_state.location.position;
    // Bearing minus yaw: a target 60° to the left of the facing gives 60°, more than TurnLimit, so
    // Stand picks TurnLeft.
    const auto delta = core::angleFromAtan(target.x - position.x, target.z - position.z) - m_state.rotation.y;
    // Any bone touching the player costs 5 health on every such tick, on top of attack damage.
    if(m_state.touchBits.any())
      hitVesk(ContactDamage);
    chooseStates(perception.info, delta);
  }

  rotateCreatureHead(headTarget);

  if(m_state.currentAnimState == toAnimState(TorsoBossState::Falling))
  {
    // The falling state only steps the animation instead of moving the creature, so the drop
    // follows the animation and state until land snaps it to the floor.
    stepAnimation();
    if(m_state.location.position.y > m_state.floor)
      land();
  }
  else
  {
    moveCreature(0_deg, 0_deg);
  }

  // Checked every tick after movement, whatever the health.
  if(m_state.triggerState == TriggerState::Deactivated)
    explode();
}

void TorsoBoss::chooseStates(const ai::AiInfo& info, core::Angle delta)
{
  const auto setGoal = [this](TorsoBossState goal) { m_state.goalAnimState = toAnimState(goal); };
  const auto veskHealth = getVesk().m_state.health;

  switch(static_cast<TorsoBossState>(m_state.currentAnimState.get()))
  {
  case TorsoBossState::Stand:
    if(veskHealth <= core::Health{0})
      break;
    // Each return to Stand re-arms one hit per attack and restarts the next turn's window.
    m_hasHitVesk = false;
    m_turnStartFrame = 0_frame;
    if(delta > TurnLimit)
      setGoal(TorsoBossState::TurnLeft);
    else if(delta < -TurnLimit)
      setGoal(TorsoBossState::TurnRight);
    else if(info.distance >= ForwardRange)
      setGoal(TorsoBossState::Forward);
    else if(veskHealth > DeadlyAttackHealth)
      setGoal(util::rand15(2) == 0 ? TorsoBossState::AttackB : TorsoBossState::AttackA);
    else if(info.distance < DeadlyRange)
      setGoal(TorsoBossState::DeadlyAttack);
    else
      setGoal(TorsoBossState::Forward);
    break;
  case TorsoBossState::TurnRight:
    // Turns right by -9° on each tick whose frame lies 14 to 22 frames after the turn's first
    // tick.
    turnInWindow(14_frame, 22_frame, -9_deg);
    if(delta > -TurnLimit)
      setGoal(TorsoBossState::Stand);
    break;
  case TorsoBossState::TurnLeft:
    turnInWindow(17_frame, 22_frame, 14_deg);
    if(delta < TurnLimit)
      setGoal(TorsoBossState::Stand);
    break;
  case TorsoBossState::AttackA:
    if(!m_hasHitVesk && touched(ArmTouchMask))
    {
      hitVesk(AttackDamage);
      m_hasHitVesk = true;
    }
    break;
  case TorsoBossState::AttackB:
    if(!m_hasHitVesk && touched(BodyTouchMask))
    {
      hitVesk(AttackDamage);
      m_hasHitVesk = true;
    }
    break;
  case TorsoBossState::DeadlyAttack:
    // Catches a player already at zero health as well as one touched by the arm bones.
    if(touched(ArmTouchMask) || veskHealth <= core::Health{0})
      killVesk();
    break;
  case TorsoBossState::Forward:
    // Steers by at most 3° per tick: a bearing of 10° turns it 3° now and the rest over later
    // ticks.
    m_state.rotation.y += std::clamp(delta, -ForwardTurn, ForwardTurn);
    if(abs(delta) > TurnLimit || info.distance < ForwardRange)
      setGoal(TorsoBossState::Stand);
    break;
  case TorsoBossState::Drop:
    setGoal(TorsoBossState::Falling);
    m_state.falling = true;
    break;
  case TorsoBossState::Killing:
  {
    auto& camera = getLevel().getCameraController();
    camera.setDistance(KillCameraDistance);
    camera.setModifier(CameraModifier::FollowCenter);
    break;
  }
  case TorsoBossState::Falling:
  case TorsoBossState::Dead:
    break;
  }
}

void TorsoBoss::turnInWindow(core::Frame first, core::Frame last, core::Angle step)
{
  const auto frame = getSkeleton()->getFrame();
  // The first call only records the start frame and does not turn; frame offsets count from that
  // call.
  if(m_turnStartFrame == 0_frame)
  {
    m_turnStartFrame = frame;
    return;
  }
  const auto past = frame - m_turnStartFrame;
  if(past >= first && past <= last)
    m_state.rotation.y += step;
}

void TorsoBoss::killVesk()
{
  m_state.goalAnimState = toAnimState(TorsoBossState::Killing);
  auto& level = getLevel();
  auto& vesk = getVesk();
  startAlternativeVeskAnimation(vesk, 0, VeskStateId::BoulderDeath);
  vesk.setCurrentRoom(m_state.location.room);
  // The player takes the boss's whole location, room and position, and its yaw, so the kill
  // animation lines up with the boss.
  vesk.m_state.location = m_state.location;
  vesk.m_state.rotation = core::QXRotation{0_deg, m_state.rotation.y, 0_deg};
  // Health far below zero and no air: the player is dead whatever happens afterwards.
  vesk.m_state.health = core::Health{-16384};
  vesk.air = core::Frame{-1};
  level.getPlayer().selectedWeaponType = WeaponType::None;
  vesk.handStatus = HandStatus::Grabbing;
  vesk.m_state.falling = false;
  auto& camera = level.getCameraController();
  camera.setDistance(KillCameraDistance);
  camera.setModifier(CameraModifier::FollowCenter);
}

void TorsoBoss::land()
{
  m_state.goalAnimState = toAnimState(TorsoBossState::Stand);
  // Clamped to the floor so the overshoot from the last animation step is removed.
  m_state.location.position.y = m_state.floor;
  m_state.falling = false;
  getLevel().getCameraController().setShakeAmplitude(LandingShake);
}

void TorsoBoss::explode()
{
  playSoundEffect(QX1SoundEffect::Mummy);
  (void)shatterModel(*this, std::bitset<32>{}.set(), ShrapnelDamage);
  auto& level = getLevel();
  const auto sector = m_state.location.resolveSector();
  const auto floor = level.getCollisionWorld().getFloorHeight(sector, m_state.location.position);
  // Runs the command sequence of the floor trigger found at the boss's position before the boss is
  // killed.
  level.handleCommandSequence(floor.trigger, true);
  kill();
  m_state.triggerState = TriggerState::Deactivated;
}

void TorsoBoss::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  AIAgent::serialize(ser);
  // Saved so a loaded boss neither lands the same attack twice nor restarts a turn window midway.
  ser("hasHitVesk", m_hasHitVesk, "turnStartFrame", m_turnStartFrame);
}

void TorsoBoss::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  AIAgent::deserialize(ser);
  ser("hasHitVesk", m_hasHitVesk, "turnStartFrame", m_turnStartFrame);
}
} // namespace engine::objects
