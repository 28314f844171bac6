/*
 * Drives three human gunmen. The cowboy and Sarn share one template update that differs only in a
 * kind record and two callbacks: the shoot callback runs on each tick spent in the shooting state
 * and the aim callback on each tick in the aiming state, so the fields the aim callback resets
 * start fresh for a shooting pass reached from aiming. Dravik has his own update and state rules,
 * in which the plain shooting state serves as an idle. Each update starts with beginUpdate, calls
 * startGunmanDeath once health is gone, and ends with tilt, head rotation, movement and the
 * head-bone patch on the dying path as well.
 */
#include "gunmen.h"

#include "animstate.h"
#include "engine/creatureai.h"
#include "engine/particle.h"
#include "engine/skeletalmodelnode.h"
#include "engine/skeletalmodelworld.h"
#include "engine/world.h"
#include "engine/world/animation.h"
#include "engine/world/animationchecks.h"
#include "engine/world/skeletalmodeltype.h"
#include "serialization/quantity.h"
#include "util/helpers.h"

namespace engine::objects
{
using namespace core::literals;

namespace
{
constexpr std::size_t CowboyDeathAnimation = 7;
constexpr std::size_t SarnDeathAnimation = 14;
constexpr std::size_t DravikDeathAnimation = 15;
constexpr std::size_t CowboyHeadBone = 0;
constexpr std::size_t SarnHeadBone = 0;
constexpr std::size_t DravikHeadBone = 7;
// squared distances below which a walking or running gunman stops
constexpr int32_t CowboyStopRange = 3072 * 3072;
// 4096 squared is 16,777,216, well inside int32_t; Sarn stops at a greater distance than the
// cowboy or Dravik.
constexpr int32_t SarnStopRange = 4096 * 4096;
constexpr int32_t DravikStopRange = 3072 * 3072;
// a bored Dravik idles when a random 15-bit number falls below this
constexpr int BoredIdleChance = 0x60;
// The shooting tick on which the cowboy fires his second gun: m_aimTime is 0 on the first shooting
// tick, so it reaches 6 on the seventh.
constexpr core::Frame CowboySecondShot{6};

void setGoal(AIAgent& agent, GunmanState goal)
{
  agent.m_state.goalAnimState = toAnimState(goal);
}

void setGoalRequired(AIAgent& agent, GunmanState goal, GunmanState required)
{
  agent.m_state.goalAnimState = toAnimState(goal);
  agent.m_state.requiredAnimState = toAnimState(required);
}

void setRequired(AIAgent& agent, GunmanState required)
{
  agent.m_state.requiredAnimState = toAnimState(required);
}

// None (0) means no state is required; Stand and Aim treat any other value as a pending detour.
bool hasRequired(const AIAgent& agent)
{
  return agent.m_state.requiredAnimState != toAnimState(GunmanState::None);
}

void setTurnSpeed(AIAgent& agent, core::Angle perFrame)
{
  // The per-frame angle is reused unchanged as the creature's turn-speed cap.
  agent.m_creatureInfo->maxTurnSpeed = core::RotationSpeed{perFrame.get()};
}

core::Angle halfTurn(core::Angle turn)
{
  // Running tilts the body by half the turn, so a 6° turn gives a 3° tilt.
  return core::Angle{turn.get() / 2};
}

// The stand, walk, run and aim rules of the cowboy and Sarn, which differ only in their stop distance; the
// shooting state is the caller's.
void chooseCowboyOrSarnStates(
  AIAgent& agent, const ai::AiInfo& info, bool canShoot, int32_t stopRange, core::Angle turn, core::Angle& tilt)
{
  const auto mood = agent.m_creatureInfo->mood;
  switch(static_cast<GunmanState>(agent.m_state.currentAnimState.get()))
  {
  case GunmanState::Stand:
    // A pending required state wins and becomes the goal, so standing is the hub through which
    // walking, running and aiming change.
    if(hasRequired(agent))
      agent.m_state.goalAnimState = agent.m_state.requiredAnimState;
    else if(canShoot)
      setGoal(agent, GunmanState::Aim);
    else if(mood != ai::Mood::Bored)
      setGoal(agent, GunmanState::Run);
    else
      setGoal(agent, GunmanState::Walk);
    break;
  case GunmanState::Walk:
    setTurnSpeed(agent, 3_deg);
    // A walking gunman that is escaping or whose target is not ahead stops and then runs; being
    // able to shoot sends it through standing to aiming, and a target beyond the stop range makes
    // it run.
    if(mood == ai::Mood::Escape || !info.ahead)
      setGoalRequired(agent, GunmanState::Stand, GunmanState::Run);
    else if(canShoot)
      setGoalRequired(agent, GunmanState::Stand, GunmanState::Aim);
    else if(info.distance > stopRange)
      setGoalRequired(agent, GunmanState::Stand, GunmanState::Run);
    break;
  case GunmanState::Run:
    setTurnSpeed(agent, 6_deg);
    tilt = halfTurn(turn);
    // An escaping gunman whose target is behind it keeps running with nothing else decided.
    if(mood == ai::Mood::Escape && !info.ahead)
      break;
    // For the cowboy, a target ahead at squared distance 3000² = 9,000,000 is below 9,437,184, so
    // a running cowboy that cannot shoot stands and then walks.
    if(canShoot)
      setGoalRequired(agent, GunmanState::Stand, GunmanState::Aim);
    else if(info.ahead && info.distance < stopRange)
      setGoalRequired(agent, GunmanState::Stand, GunmanState::Walk);
    break;
  case GunmanState::Aim:
    // While a required state is pending the aiming gunman stands instead of shooting; otherwise it
    // fires only while canShoot holds.
    if(!hasRequired(agent) && canShoot)
      setGoal(agent, GunmanState::Shoot);
    else
      setGoal(agent, GunmanState::Stand);
    break;
  case GunmanState::None:
  case GunmanState::Death:
  case GunmanState::Shoot:
  case GunmanState::DravikShoot:
    break;
  }
}

// The last steps of the cowboy's and Sarn's update.
void finishCowboyOrSarn(AIAgent& agent, core::Angle turn, core::Angle tilt, core::Angle headTarget, std::size_t headBone)
{
  agent.rotateCreatureTilt(tilt);
  agent.rotateCreatureHead(headTarget);
  agent.moveCreature(turn, 0_deg);
  agent.patchHeadBone(headBone);
}

// What sets the cowboy and Sarn apart besides their shots.
struct CowboyOrSarnKind
{
  std::size_t deathAnimation;
  QX1ItemId pickup;
  // the mood update's violence flag
  bool violent;
  int32_t stopRange;
  std::size_t headBone;
};

// The cowboy's mood update is non-violent and he drops magnums; Sarn's is violent and he drops a
// shotgun.
constexpr CowboyOrSarnKind CowboyKind{
  CowboyDeathAnimation, QX1ItemId::MagnumsSprite, false, CowboyStopRange, CowboyHeadBone};
constexpr CowboyOrSarnKind SarnKind{SarnDeathAnimation, QX1ItemId::ShotgunSprite, true, SarnStopRange, SarnHeadBone};

// The cowboy's and Sarn's update: each tick in the shooting state, shoot(info, canShoot, headTarget) fires the
// gunman's shots; each tick in the aiming state, aim() readies the next shots.
template<typename Shoot, typename Aim>
void updateCowboyOrSarn(AIAgent& agent, const CowboyOrSarnKind& kind, const Shoot& shoot, const Aim& aim)
{
  agent.beginUpdate();
  // At zero or negative health the gunman starts dying, still gets tilt, head and movement with
  // all angles zero, and the update ends there.
  if(agent.m_state.health <= core::Health{0})
  {
    startGunmanDeath(agent, kind.deathAnimation, {kind.pickup});
    finishCowboyOrSarn(agent, 0_deg, 0_deg, 0_deg, kind.headBone);
    return;
  }

  const auto [info, headTarget, turn] = agent.perceiveAndTurn(kind.violent);
  auto tilt = 0_deg;
  const bool canShoot = agent.canShootAtVesk(info);
  // No goal is chosen in the shooting state: the shot callback acts, and escaping only queues
  // running as the required state.
  if(agent.m_state.currentAnimState == toAnimState(GunmanState::Shoot))
  {
    shoot(info, canShoot, headTarget);
    if(agent.m_creatureInfo->mood == ai::Mood::Escape)
      setRequired(agent, GunmanState::Run);
  }
  else
  {
    // aim() runs before the state rules, so the shot fields are reset on every aiming tick,
    // including the one that picks the shooting state.
    if(agent.m_state.currentAnimState == toAnimState(GunmanState::Aim))
      aim();
    chooseCowboyOrSarnStates(agent, info, canShoot, kind.stopRange, turn, tilt);
  }

  finishCowboyOrSarn(agent, turn, tilt, headTarget, kind.headBone);
}
} // namespace

void startGunmanDeath(AIAgent& agent, std::size_t deathAnimation, std::initializer_list<QX1ItemId> pickups)
{
  // A gunman already in the death state returns here, so later ticks neither restart the animation
  // nor make pickups again.
  if(agent.m_state.currentAnimState == toAnimState(GunmanState::Death))
    return;
  // a model without the death animation: the gunman does not die, and drops nothing
  if(!agent.playAnimation(deathAnimation, toAnimState(GunmanState::Death)))
    return;
  // Each listed pickup is made at the gunman's room and position; an empty list, as Dravik passes,
  // makes none.
  for(const auto type : pickups)
    (void)agent.getLevel().createPickup(type, agent.m_state.location.room, agent.m_state.location.position);
}

void chooseDravikStates(AIAgent& agent, const ai::AiInfo& info, bool canShoot, core::Angle turn, core::Angle& tilt)
{
  const auto mood = agent.m_creatureInfo->mood;
  // Each call draws a fresh number; 0x60 is 96 of 32,768 values, about 0.3 percent per check.
  const auto boredIdle = [&mood] { return mood == ai::Mood::Bored && util::rand15() < BoredIdleChance; };
  switch(static_cast<GunmanState>(agent.m_state.currentAnimState.get()))
  {
  case GunmanState::Stand:
    // Unlike the cowboy and Sarn, a standing Dravik never aims from here: bored he mostly walks
    // and sometimes idles, escaping he runs, otherwise he walks.
    if(hasRequired(agent))
      agent.m_state.goalAnimState = agent.m_state.requiredAnimState;
    else if(mood == ai::Mood::Bored)
      setGoal(agent, util::rand15() < BoredIdleChance ? GunmanState::Shoot : GunmanState::Walk);
    else if(mood == ai::Mood::Escape)
      setGoal(agent, GunmanState::Run);
    else
      setGoal(agent, GunmanState::Walk);
    break;
  case GunmanState::Walk:
    setTurnSpeed(agent, 3_deg);
    // The bored-idle check comes first, so it can pull him out of walking or running even when he
    // could shoot.
    if(boredIdle())
      setGoalRequired(agent, GunmanState::Stand, GunmanState::Shoot);
    else if(mood == ai::Mood::Escape)
      setGoalRequired(agent, GunmanState::Stand, GunmanState::Run);
    else if(canShoot)
      setGoalRequired(agent, GunmanState::Stand, GunmanState::Aim);
    else if(!info.ahead || info.distance > DravikStopRange)
      setGoalRequired(agent, GunmanState::Stand, GunmanState::Run);
    break;
  case GunmanState::Run:
    setTurnSpeed(agent, 6_deg);
    tilt = halfTurn(turn);
    if(boredIdle())
      setGoalRequired(agent, GunmanState::Stand, GunmanState::Shoot);
    else if(canShoot)
      setGoalRequired(agent, GunmanState::Stand, GunmanState::Aim);
    else if(info.ahead && info.distance < DravikStopRange)
      setGoalRequired(agent, GunmanState::Stand, GunmanState::Walk);
    break;
  case GunmanState::Aim:
    // Here a pending required state becomes the goal, where the cowboy and Sarn would stand
    // instead.
    if(hasRequired(agent))
      agent.m_state.goalAnimState = agent.m_state.requiredAnimState;
    else if(canShoot)
      setGoal(agent, GunmanState::DravikShoot);
    else
      setGoal(agent, GunmanState::Stand);
    break;
  // Dravik's idle
  case GunmanState::Shoot:
    // He leaves the idle for standing once no longer bored, and while still bored now and then
    // walks on.
    if(mood != ai::Mood::Bored)
      setGoal(agent, GunmanState::Stand);
    else if(util::rand15() < BoredIdleChance)
      setGoalRequired(agent, GunmanState::Stand, GunmanState::Walk);
    break;
  case GunmanState::None:
  case GunmanState::Death:
  case GunmanState::DravikShoot:
    break;
  }
}

Cowboy::Cowboy(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : AIAgent{name, world, room, item, model}
{
}

Cowboy::Cowboy(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : AIAgent{world, location}
{
}

Cowboy::~Cowboy() = default;

void Cowboy::update()
{
  updateCowboyOrSarn(
    *this,
    CowboyKind,
    [this](const ai::AiInfo& info, bool canShoot, core::Angle headTarget)
    {
      if(m_aimTime == 0_frame)
      {
        // The first gun fires on the first shooting tick, whether or not canShoot holds.
        if(shootAtVesk(*this, info.distance, {1_len, 200_len, 41_len}, 5, headTarget))
          hitVesk(ShotDamage);
      }
      else if(m_aimTime == CowboySecondShot)
      {
        const core::GenericVec<core::Length> offset{-2_len, 200_len, 40_len};
        // The second gun fires at the target only if it can still be shot; otherwise it only
        // flashes, turned by the head target.
        if(canShoot)
        {
          if(shootAtVesk(*this, info.distance, offset, 8, headTarget))
            hitVesk(ShotDamage);
        }
        else if(const auto flash = spawnParticleAtBone(offset, 8, &createMuzzleFlash); flash != nullptr)
        {
          flash->rotation.y += headTarget;
        }
      }
      // The count keeps rising past the second shot, so neither shot repeats until aiming resets
      // it.
      m_aimTime += 1_frame;
    },
    [this] { m_aimTime = 0_frame; });
}

void Cowboy::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  AIAgent::serialize(ser);
  // Without the saved count a game loaded mid-shot would start at 0 and fire the first gun again.
  ser("aimTime", m_aimTime);
}

void Cowboy::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  AIAgent::deserialize(ser);
  ser("aimTime", m_aimTime);
}

Sarn::Sarn(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : AIAgent{name, world, room, item, model}
{
  // a Sarn placed in the level starts in state 3; a loaded one takes its state from the savegame
  m_state.currentAnimState = core::AnimStateId{uint16_t{3}};
}

Sarn::Sarn(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : AIAgent{world, location}
{
}

Sarn::~Sarn() = default;

void Sarn::update()
{
  updateCowboyOrSarn(
    *this,
    SarnKind,
    [this](const ai::AiInfo& info, bool /*canShoot*/, core::Angle headTarget)
    {
      // One shot per aim: the flag stays set until aim() clears it.
      if(m_shotAtVesk)
        return;
      // half the distance makes a hit likelier
      if(shootAtVesk(*this, info.distance / 2, {-20_len, 440_len, 20_len}, 9, headTarget))
        hitVesk(ShotDamage);
      m_shotAtVesk = true;
    },
    [this] { m_shotAtVesk = false; });
}

void Sarn::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  AIAgent::serialize(ser);
  ser("shotAtVesk", m_shotAtVesk);
}

void Sarn::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  AIAgent::deserialize(ser);
  ser("shotAtVesk", m_shotAtVesk);
}

Dravik::Dravik(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : AIAgent{name, world, room, item, model}
{
}

Dravik::Dravik(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : AIAgent{world, location}
{
}

Dravik::~Dravik() = default;

void Dravik::update()
{
  beginUpdate();
  auto headTarget = 0_deg;
  auto tilt = 0_deg;
  auto turn = 0_deg;

  if(m_state.health <= core::Health{0})
  {
    startGunmanDeath(*this, DravikDeathAnimation, {});
  }
  else
  {
    // The perception is non-violent; its head target and turn feed the final steps whatever state
    // he is in.
    const auto perception = perceiveAndTurn(false);
    const auto& info = perception.info;
    headTarget = perception.headTarget;
    turn = perception.turn;
    const bool canShoot = canShootAtVesk(info);
    if(m_state.currentAnimState == toAnimState(GunmanState::DravikShoot))
    {
      // The required state doubles as the fired marker: the shot queues Aim as required, so later
      // ticks in this state do not fire again.
      if(!hasRequired(*this))
      {
        if(shootAtVesk(*this, info.distance, {-60_len, 170_len, 0_len}, 14, headTarget))
          hitVesk(ShotDamage);
        setRequired(*this, GunmanState::Aim);
      }
      // Escaping overrides that with Stand as the required state.
      if(m_creatureInfo->mood == ai::Mood::Escape)
        setRequired(*this, GunmanState::Stand);
    }
    else
    {
      chooseDravikStates(*this, info, canShoot, turn, tilt);
    }
  }

  // Unlike the cowboy and Sarn, Dravik's head bone is patched before movement; a dying Dravik
  // passes zero angles here.
  rotateCreatureTilt(tilt);
  rotateCreatureHead(headTarget);
  patchHeadBone(DravikHeadBone);
  moveCreature(turn, 0_deg);
}
} // namespace engine::objects
