/*
 * A flying, shooting creature whose behaviour has two phases split by health. Above SecondLife she
 * flies, turns by a built-up yaw and fires grenades, landing on a random chance while she has a
 * shot. At or below it she drops or falls to the floor, rests, and rises with SecondLife health to
 * run and fire bullets. m_flyTime counts update ticks and restarts on each shot and phase change.
 * m_pitchDelta is yaw built up in flight and is kept out of moveCreature. Saving adds these two
 * and m_attemptToFly after the AI agent's keys.
 */
#include "quessa.h"
#include "animstate.h"

#include "creaturemodels.h"
#include "engine/creatureai.h"
#include "engine/audioengine.h"
#include "engine/particle.h"
#include "engine/tracks_qx1.h"
#include "engine/world.h"
#include "serialization/quantity.h"
#include "util/helpers.h"

#include <algorithm>
#include <cstdlib>

namespace engine::objects
{
using namespace core::literals;

namespace
{
constexpr std::size_t GunBone = 4;
// the world refuses a level whose model lacks them
static_assert(GunBone < getCreatureBones(QX1ItemId::Quessa));
// Spawn offset of each shot, relative to GunBone.
const core::GenericVec<core::Length> GunOffset{5_len, 220_len, 7_len};
// canShoot needs the angle to the player strictly inside this window on both sides.
constexpr core::Angle AimWindow = 30_deg;
constexpr core::Frame FlightShotInterval{30};
constexpr core::Frame GroundShotInterval{20};
// Compared with util::rand15() on each flying tick that has a shot; a smaller value makes landing
// rarer.
constexpr int LandingChance = 256;

bool isFinalDeath(core::Health health)
{
  // InstantDeath, -16384, lies outside this range. The value the Down state writes each tick
  // therefore never counts as final death.
  return health >= core::Health{-16383} && health <= core::Health{0};
}

// 7/8 of the angle, rounded towards zero.
core::Angle decayed(core::Angle angle)
{
  // Widened to 64 bits so the product cannot overflow. For example, 800 gives 700, and -9 gives
  // -63 / 8 = -7.
  return core::Angle{static_cast<int32_t>(static_cast<int64_t>(angle.get()) * 7 / 8)};
}
} // namespace

Quessa::Quessa(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : AIAgent{name, world, room, item, model}
{
}

Quessa::Quessa(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : AIAgent{world, location}
{
}

Quessa::~Quessa() = default;

bool Quessa::canShoot(const ai::AiInfo& info) const
{
  return info.angle > -AimWindow && info.angle < AimWindow && canShootAtVesk(info);
}

void Quessa::update()
{
  beginUpdate();
  auto turn = 0_deg;
  auto headTarget = 0_deg;
  auto tilt = 0_deg;
  // The phases may replace this with a shot's pitch. It is written back to headRotation only when
  // nonzero.
  auto headDecay = decayed(m_creatureInfo->headRotation);

  if(isFinalDeath(m_state.health))
  {
    m_state.goalAnimState = toAnimState(QuessaState::Death);
  }
  else
  {
    // The ground limits; the first phase widens them while she tries to fly.
    m_creatureInfo->pathFinder.setLimits(getLevel(), 256_len, -256_len, 0_len);
    // Health exactly SecondLife, the value she gets on rising, keeps her in the second phase.
    if(m_state.health > SecondLife)
      firstPhase(turn, headTarget, headDecay);
    else
      secondPhase(turn, headTarget, tilt, headDecay);
  }

  rotateCreatureTilt(tilt);
  m_creatureInfo->neckRotation = -headTarget;
  if(headDecay != 0_deg)
    m_creatureInfo->headRotation = headDecay;
  // Counts every tick, the death branch included; the interval checks and the rest in the Down
  // state read it.
  m_flyTime += 1_frame;

  // her movement does not include the yaw built up in flight
  m_state.rotation.y -= m_pitchDelta;
  moveCreature(turn, 0_deg);
  m_state.rotation.y += m_pitchDelta;
}

void Quessa::firstPhase(core::Angle& turn, core::Angle& headTarget, core::Angle& headDecay)
{
  auto perception = look();
  const auto& info = perception.info;
  const bool shot = canShoot(info);
  const auto state = static_cast<QuessaState>(m_state.currentAnimState.get());
  // info refers into perception. After the second look it reads the new values, while shot still
  // holds the first look's result.
  if(state == QuessaState::Fly && m_attemptToFly)
  {
    if(shot && util::rand15() < LandingChance)
      m_attemptToFly = false;
    if(!m_attemptToFly)
      ai::updateMood(*this, info, true);
    m_creatureInfo->pathFinder.setLimits(getLevel(), 20480_len, -20480_len, 32_len);
    perception = look();
  }
  else if(!shot)
  {
    // A creature without a shot takes off again on the next Stand or Fly tick.
    m_attemptToFly = true;
  }

  headTarget = perception.headTarget;
  if(state != QuessaState::Fly || m_attemptToFly)
    ai::updateMood(*this, info, false);

  m_state.rotation.y -= m_pitchDelta;
  auto maxTurn = 5_deg;
  turn = rotateTowardsTarget(maxTurn);
  if(state == QuessaState::Fly)
  {
    // The built-up yaw grows by at most 5 degrees a tick towards the player. For example, an angle
    // of 12 degrees adds 5.
    m_pitchDelta += std::clamp(info.angle, -5_deg, 5_deg);
    m_state.rotation.y += m_pitchDelta;
  }
  else
  {
    // Outside flight, the built-up yaw is folded into the heading with the turn taken off, then
    // dropped.
    m_state.rotation.y += m_pitchDelta - turn;
    m_pitchDelta = 0_deg;
  }

  switch(state)
  {
  case QuessaState::Stand:
    m_flyTime = 0_frame;
    m_state.goalAnimState = toAnimState(m_attemptToFly ? QuessaState::Fly : QuessaState::Aim);
    break;
  case QuessaState::Fly:
    // She lands only when her height equals the floor exactly.
    if(!m_attemptToFly && m_state.location.position.y == m_state.floor)
      m_state.goalAnimState = toAnimState(QuessaState::Stand);
    if(m_flyTime >= FlightShotInterval)
      fireSingle(&createMutantGrenade, headDecay);
    break;
  case QuessaState::Aim:
    // A pending required state wins over the shot decision.
    if(m_state.requiredAnimState != core::AnimStateId{uint16_t{0}})
      m_state.goalAnimState = m_state.requiredAnimState;
    else
      m_state.goalAnimState = toAnimState(shot ? QuessaState::TripleShot : QuessaState::Stand);
    break;
  case QuessaState::TripleShot:
    // Once fired, requiredAnimState is Stand. Later TripleShot ticks skip the volley until that
    // state has been reached.
    if(m_state.requiredAnimState != core::AnimStateId{uint16_t{0}})
      break;
    // The aimed shot plays no sound, and its pitch becomes the head's target.
    if(const auto first = fire(&createMutantGrenade, false); first != nullptr)
      headDecay = first->rotation.x;
    for(int i = 0; i < 2; ++i)
    {
      // each stray shot draws its own offset within +-22.5 degrees
      const auto stray = core::Angle{static_cast<int32_t>(static_cast<int64_t>((45_deg).get()) * util::rand15s() / 32768)};
      if(const auto grenade = fire(&createMutantGrenade, false); grenade != nullptr)
        grenade->rotation.y += stray;
    }
    m_state.requiredAnimState = toAnimState(QuessaState::Stand);
    break;
  case QuessaState::Run:
  case QuessaState::Down:
  case QuessaState::Falling:
  case QuessaState::StandAndShoot:
  case QuessaState::Death:
    break;
  }
}

void Quessa::secondPhase(core::Angle& turn, core::Angle& headTarget, core::Angle& tilt, core::Angle& headDecay)
{
  // The second phase perceives and turns in one call, with a 6 degree turn limit.
  const auto perception = perceiveAndTurn(true, 6_deg);
  const auto& info = perception.info;
  headTarget = perception.headTarget;
  turn = perception.turn;
  const bool shot = canShoot(info);
  // Any yaw left from flight is added once, then cleared.
  m_state.rotation.y += m_pitchDelta;
  m_pitchDelta = 0_deg;

  switch(static_cast<QuessaState>(m_state.currentAnimState.get()))
  {
  case QuessaState::Stand:
  case QuessaState::Aim:
  case QuessaState::TripleShot:
    m_state.goalAnimState = toAnimState(QuessaState::Down);
    // Clears the activation set while she goes down from standing.
    m_state.activationState.activationSet.reset();
    m_flyTime = 0_frame;
    break;
  case QuessaState::Fly:
    m_state.goalAnimState = toAnimState(QuessaState::Falling);
    m_flyTime = 0_frame;
    break;
  case QuessaState::Falling:
    // While her height is below the floor she falls with zero forward speed. Otherwise she is
    // snapped onto the floor and goes down.
    if(m_state.location.position.y < m_state.floor)
    {
      m_state.falling = true;
      m_state.speed = core::Speed{0};
    }
    else
    {
      m_state.falling = false;
      m_state.goalAnimState = toAnimState(QuessaState::Down);
      m_state.location.position.y = m_state.floor;
      m_flyTime = 0_frame;
    }
    break;
  case QuessaState::Down:
    // The counter must hit RestTime exactly; it was reset on landing and grows by one each tick.
    // Until then health is held at InstantDeath.
    if(m_flyTime == RestTime)
    {
      m_state.goalAnimState = toAnimState(QuessaState::StandAndShoot);
      m_attemptToFly = false;
      m_flyTime = 0_frame;
      m_state.health = SecondLife;
      auto& level = getLevel();
      level.getAudioEngine().playStopCdTrack(level.getEngine().getSoundtracks(), QX1TrackId::VeskTalk28, false);
    }
    else
    {
      m_state.health = ObjectState::InstantDeath;
    }
    break;
  case QuessaState::Run:
    if(m_flyTime >= GroundShotInterval)
      fireSingle(&createMutantBullet, headDecay);
    // The tilt follows the turn only while running.
    tilt = turn;
    if(shot)
      m_state.goalAnimState = toAnimState(QuessaState::StandAndShoot);
    break;
  case QuessaState::StandAndShoot:
    if(!shot)
      m_state.goalAnimState = toAnimState(QuessaState::Run);
    if(m_flyTime >= GroundShotInterval)
      fireSingle(&createMutantBullet, headDecay);
    break;
  case QuessaState::Death:
    break;
  }
}

std::shared_ptr<Particle> Quessa::fire(ParticleFactory factory, bool withSound)
{
  // The particle may be null, in which case no sound plays and the caller gets null.
  auto particle = spawnParticleAtBone(GunOffset, GunBone, factory);
  if(particle != nullptr && withSound)
    (void)getLevel().getAudioEngine().playSoundEffect(QX1SoundEffect::MutantShootingBullet, particle->getPosition());
  return particle;
}

void Quessa::fireSingle(ParticleFactory factory, core::Angle& headDecay)
{
  if(const auto particle = fire(factory, true); particle != nullptr)
    headDecay = particle->rotation.x;
  // The interval restarts even when nothing spawned.
  m_flyTime = 0_frame;
}

void Quessa::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  AIAgent::serialize(ser);
  // The same three keys are written and read in the same order, after the base class keys.
  ser("attemptToFly", m_attemptToFly, "flyTime", m_flyTime, "pitchDelta", m_pitchDelta);
}

void Quessa::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  AIAgent::deserialize(ser);
  ser("attemptToFly", m_attemptToFly, "flyTime", m_flyTime, "pitchDelta", m_pitchDelta);
}
} // namespace engine::objects
