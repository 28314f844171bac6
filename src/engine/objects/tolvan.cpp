/*
 * Runs one Tolvan per tick. update first settles which Tolvan holds the level's single Tolvan
 * reference. It then either starts the gunman death or perceives, updates the mood and picks
 * Dravik's states, firing both guns once per shooting state. A Tolvan that is not one-shot is held
 * at FleeHealth instead of dying, and m_fleeTime counts his flight. vanish removes him once the
 * camera has lost him for too long, or when water is found at his position.
 */
#include "tolvan.h"
#include "animstate.h"

#include "engine/creatureai.h"
#include "engine/cameracontroller.h"
#include "engine/world.h"
#include "gunmen.h"
#include "serialization/quantity.h"
#include "util/helpers.h"

namespace engine::objects
{
using namespace core::literals;

namespace
{
constexpr std::size_t DeathAnimation = 12;
constexpr std::size_t HeadBone = 7;
// an escaping Tolvan leaves his shooting state when a random 15-bit number lies above this
constexpr int ShootingEscapeChance = 0x2000;
// the camera looks for a fleeing Tolvan at this height above his feet
constexpr core::Length SightHeight = 1024_len;

} // namespace

Tolvan::Tolvan(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : AIAgent{name, world, room, item, model}
{
}

Tolvan::Tolvan(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : AIAgent{world, location}
{
}

Tolvan::~Tolvan() = default;

void Tolvan::claimWorldSlot()
{
  auto& level = getLevel();
  const auto holder = level.getTolvan();
  if(holder == nullptr)
  {
    level.setTolvan(this);
  }
  else if(holder.get() != this)
  {
    // A one-shot Tolvan wins: it kills the holder and clears the reference, so it takes the
    // reference through the null branch on a later call.
    if(m_state.activationState.oneshot)
    {
      holder->kill();
      level.setTolvan(nullptr);
    }
    else
    {
      kill();
    }
  }
}

void Tolvan::vanish()
{
  // Far-below-zero health, freed creature info and a cleared reference together let another Tolvan
  // claim the slot on its next update.
  m_state.health = core::Health{-16384};
  freeCreatureInfo();
  kill();
  getLevel().setTolvan(nullptr);
}

void Tolvan::update()
{
  claimWorldSlot();
  beginUpdate();
  const bool oneshot = m_state.activationState.oneshot;
  // At 40 or below, health is clamped back to 40, so this branch runs on every later tick and
  // m_fleeTime grows by one per tick; only a one-shot Tolvan can reach zero.
  if(m_state.health <= FleeHealth && !oneshot)
  {
    m_state.health = FleeHealth;
    m_fleeTime += 1_frame;
  }

  auto headTarget = 0_deg;
  auto tilt = 0_deg;
  auto turn = 0_deg;
  if(m_state.health <= core::Health{0})
  {
    startGunmanDeath(
      *this, DeathAnimation, {QX1ItemId::MagnumsSprite, QX1ItemId::ScionPiece2, QX1ItemId::Key1Sprite});
  }
  else
  {
    auto perception = look();
    auto& info = perception.info;
    headTarget = perception.headTarget;
    if(m_fleeTime != 0_frame)
    {
      // out of reach and hit: the mood turns to escape and stays there
      info.enemyZone = ai::AiInfo::NoZone;
      info.enemyUnreachable = true;
      m_state.isHit = true;
    }
    ai::updateMood(*this, info, false);
    turn = turnAtTurnSpeed();
    const bool canShoot = canShootAtVesk(info);
    if(m_state.currentAnimState == toAnimState(GunmanState::DravikShoot))
    {
      // None means this shooting state has not fired yet; requiring Aim afterwards keeps the pair
      // of shots from repeating on every tick of the state.
      if(m_state.requiredAnimState == toAnimState(GunmanState::None))
      {
        if(shootAtVesk(*this, info.distance, {60_len, 200_len, 0_len}, 11, headTarget))
          hitVesk(ShotDamage);
        if(shootAtVesk(*this, info.distance, {-57_len, 200_len, 0_len}, 14, headTarget))
          hitVesk(ShotDamage);
        m_state.requiredAnimState = toAnimState(GunmanState::Aim);
      }
      // With rand15 giving 0 to 32767, values above 8192 leave shooting, about three escaping
      // ticks in four.
      if(m_creatureInfo->mood == ai::Mood::Escape && util::rand15() > ShootingEscapeChance)
        m_state.requiredAnimState = toAnimState(GunmanState::Stand);
    }
    else
    {
      chooseDravikStates(*this, info, canShoot, turn, tilt);
    }
  }

  rotateCreatureTilt(tilt);
  rotateCreatureHead(headTarget);
  patchHeadBone(HeadBone);
  moveCreature(turn, 0_deg);

  if(m_fleeTime != 0_frame)
  {
    auto& level = getLevel();
    auto goal = m_state.location.position;
    goal.y -= SightHeight;
    // Being seen resets the count to 1, not 0, so he keeps fleeing. Example: from 1, ten unseen
    // ticks raise it to 11, which passes UnseenLimit, and he vanishes.
    if(level.traceLineOfSight(level.getCameraController().getEye(), goal).first)
    {
      m_fleeTime = 1_frame;
    }
    else if(m_fleeTime > UnseenLimit)
    {
      vanish();
      return;
    }
  }

  // This check comes after movement and also applies when he is not fleeing, so stepping into
  // water on any tick removes him.
  if(findWaterSurfaceHeight().has_value())
    vanish();
}

void Tolvan::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  AIAgent::serialize(ser);
  ser("fleeTime", m_fleeTime);
}

void Tolvan::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  AIAgent::deserialize(ser);
  ser("fleeTime", m_fleeTime);
}
} // namespace engine::objects
