/*
 * Runs the mutant creature each tick. For a dead mutant, update shatters it and removes it once
 * shatterModel reports true. For a live one, update reads the AI view, works out shot wishes, lets
 * the flying kind switch between ground and flight path limits, updates the mood, and then hands
 * the current animation state to chooseStates to pick the next goal. chooseStates arms
 * m_shootBullet or m_throwGrenade in the aim states, and shoot uses them up in the Shoot state.
 * Attacks set a required state so that each pass through an attack hits only once. After the state
 * choice, turnHeadAndNeck runs, and the four flags are saved after the base class's keys.
 */
#include "mutant.h"
#include "animstate.h"

#include "creaturemodels.h"
#include "engine/creatureai.h"
#include "engine/items_qx1.h"
#include "engine/particle.h"
#include "engine/skeletalmodelnode.h"
#include "engine/world.h"
#include "serialization/serialization.h"
#include "shatter.h"
#include "util/helpers.h"

#include <bitset>
#include <algorithm>

namespace engine::objects
{
using namespace core::literals;

namespace
{
// Squared distances of the mutant's decisions.
constexpr int32_t HeavyAttackRange = 300 * 300;
// These are compared directly with info.distance, so that distance is squared as well. For
// example, AttackRange is 600 * 600 = 360000.
constexpr int32_t AttackRange = 600 * 600;
constexpr int32_t RunningAttackRange = 2560 * 2560;
constexpr int32_t ShootingRange = 3840 * 3840;
constexpr int32_t StalkRange = 4608 * 4608;

constexpr core::Health AttackDamage{150};
constexpr core::Health RunningAttackDamage{100};
constexpr core::Health HeavyAttackDamage{200};

constexpr std::size_t BloodBone = 10;
const core::GenericVec<core::Length> BloodOffset{-27_len, 98_len, 0_len};
constexpr std::size_t BulletBone = 9;
const core::GenericVec<core::Length> BulletOffset{-35_len, 269_len, 0_len};
constexpr std::size_t GrenadeBone = 14;
// the world refuses a level whose model lacks them
static_assert(std::max({BloodBone, BulletBone, GrenadeBone}) < getCreatureBones(QX1ItemId::FlyingMutant));
const core::GenericVec<core::Length> GrenadeOffset{51_len, 213_len, 0_len};

constexpr core::Length ShrapnelDamage{100};

// Stores the per-frame angle's raw value as the creature's maximum turn speed.
void setTurnSpeed(ai::CreatureInfo& creatureInfo, core::Angle perFrame)
{
  creatureInfo.maxTurnSpeed = core::RotationSpeed{perFrame.get()};
}

// Compares the state's type id with the item id narrowed to 16 bits.
bool isType(const ObjectState& state, QX1ItemId type)
{
  return state.type == core::TypeId{static_cast<uint16_t>(type)};
}
} // namespace

// The mask repeats every 32 parts, so part 33 follows bit 1. The mesh is rebuilt once, after every
// part's visibility is set.
void applyMeshMask(SkeletalModelNode& skeleton, uint32_t mask)
{
  for(std::size_t i = 0; i < skeleton.getBoneCount(); ++i)
    skeleton.getMeshPart(i).visible = ((mask >> (i % 32u)) & 1u) != 0;
  skeleton.rebuildMesh();
}

FlyingMutant::FlyingMutant(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : AIAgent{name, world, room, item, model}
{
}

FlyingMutant::FlyingMutant(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : AIAgent{world, location}
{
}

FlyingMutant::~FlyingMutant() = default;

FlyingMutant::ShotWishes FlyingMutant::wishShots(const ai::AiInfo& info) const
{
  ShotWishes wishes;
  // The second walking mutant, and a mutant that cannot shoot at the player, wants no shot at all.
  if(isType(m_state, QX1ItemId::WalkingMutant2) || !canShootAtVesk(info))
    return wishes;
  // Inside the player's zone and within 3840 units, the mutant closes in instead of shooting.
  if(info.zone == info.enemyZone && info.distance <= ShootingRange)
    return wishes;
  // Both bounds are strict, so an angle of exactly 0 wants neither shot, and at most one of the
  // two is ever set.
  wishes.bullet = info.angle > 0_deg && info.angle < 45_deg;
  wishes.grenade = info.angle > -45_deg && info.angle < 0_deg;
  return wishes;
}

void FlyingMutant::update()
{
  beginUpdate();
  auto headTarget = 0_deg;
  auto turn = 0_deg;

  // If shatterModel returns false, nothing else happens this tick except head and movement with a
  // zero target and turn, and the same check runs again next tick.
  if(m_state.health <= core::Health{0})
  {
    // All 32 bits are set, so the whole mask is passed to the shatter.
    if(shatterModel(*this, std::bitset<32>{}.set(), ShrapnelDamage))
    {
      playSoundEffect(QX1SoundEffect::Mummy);
      freeCreatureInfo();
      kill();
      m_state.triggerState = TriggerState::Deactivated;
      return;
    }
  }
  else
  {
    auto& pathFinder = m_creatureInfo->pathFinder;
    // Ground limits are set on every live tick before look(); only a mutant in flight widens them
    // below.
    pathFinder.setLimits(getLevel(), 256_len, -256_len, 0_len);
    auto perception = look();
    const auto& info = perception.info;
    const auto wishes = wishShots(info);
    // This is the animation state actually playing. m_flying is instead the decision to take off
    // or stay airborne, so the two can differ while the mutant takes off or lands.
    const bool inFlight = m_state.currentAnimState == toAnimState(MutantState::Fly);

    // Only the flying kind ever changes m_flying; the walking kinds keep it false.
    if(isType(m_state, QX1ItemId::FlyingMutant))
    {
      const auto mood = m_creatureInfo->mood;
      if(inFlight)
      {
        // A mutant still in Fly state after giving up flight (landing) keeps updating its mood
        // with the flying flag.
        if(!m_flying)
        {
          ai::updateMood(*this, info, true);
        }
        else if(mood != ai::Mood::Escape && info.zone == info.enemyZone)
        {
          // Reaching the player's zone ends flight unless the mutant is escaping.
          m_flying = false;
          ai::updateMood(*this, info, true);
        }
        // info is a reference into perception, so after this second look the later mood update and
        // chooseStates see the flight view. The wishes, though, stay those from the ground view.
        pathFinder.setLimits(getLevel(), 30720_len, -30720_len, 32_len);
        perception = look();
      }
      else if(mood == ai::Mood::Escape
              || (info.zone != info.enemyZone && !wishes.any() && (!info.ahead || mood == ai::Mood::Bored)))
      {
        // The mutant takes off when escaping. It also takes off when the player is in another
        // zone, no shot is wanted, and the player is either not ahead or the mutant is bored.
        m_flying = true;
      }
    }

    headTarget = perception.headTarget;
    // Together with the branch above, the flying mutant in Fly state gets exactly one mood update
    // per tick with the flying flag set; on the ground it gets one with the flag off.
    if(!inFlight)
      ai::updateMood(*this, info, false);
    else if(m_flying)
      ai::updateMood(*this, info, true);

    turn = turnAtTurnSpeed();
    chooseStates(info, wishes, headTarget);
  }

  // This runs on every path that does not return, including a dead mutant whose shatter has not
  // finished.
  turnHeadAndNeck(headTarget);
  moveCreature(turn, 0_deg);
}

void FlyingMutant::chooseStates(const ai::AiInfo& info, const ShotWishes& wishes, core::Angle& headTarget)
{
  using ai::Mood;
  auto& creatureInfo = *m_creatureInfo;
  const auto mood = creatureInfo.mood;
  const auto setGoal = [this](MutantState goal) { m_state.goalAnimState = toAnimState(goal); };
  // Zero means no follow-up state is pending, i.e. the current attack pass has not hit yet.
  const bool noRequired = m_state.requiredAnimState == core::AnimStateId{uint16_t{0}};

  switch(static_cast<MutantState>(m_state.currentAnimState.get()))
  {
  // Standing clears the shot flags and the look-around, so every aim starts fresh. Example: bite
  // at distance 250000 is not under 90000 but is under 360000, so the goal becomes Attack.
  case MutantState::Stand:
    m_shootBullet = false;
    m_throwGrenade = false;
    m_lookingAround = false;
    if(m_flying)
      setGoal(MutantState::Fly);
    else if(touched(TouchMask) || (info.bite && info.distance < HeavyAttackRange))
      setGoal(MutantState::HeavyAttack);
    else if(info.bite && info.distance < AttackRange)
      setGoal(MutantState::Attack);
    else if(wishes.bullet)
      setGoal(MutantState::AimBullet);
    else if(wishes.grenade)
      setGoal(MutantState::AimGrenade);
    else if(mood == Mood::Bored || (mood == Mood::Stalk && info.distance < StalkRange))
      setGoal(MutantState::Idle);
    else
      setGoal(MutantState::Run);
    break;
  case MutantState::Walk:
    // Walking turns at 2 degrees per frame and running at 6; Stand and the other states leave the
    // turn speed unchanged.
    setTurnSpeed(creatureInfo, 2_deg);
    if(wishes.any() || m_flying || mood == Mood::Attack || mood == Mood::Escape)
    {
      setGoal(MutantState::Stand);
    }
    else if(mood == Mood::Bored)
    {
      if(util::chance(80))
        setGoal(MutantState::Idle);
    }
    else if(mood == Mood::Stalk)
    {
      if(info.zone == info.enemyZone)
      {
        if(info.distance > StalkRange)
          setGoal(MutantState::Stand);
      }
      else if(util::chance(80))
      {
        setGoal(MutantState::Idle);
      }
    }
    break;
  case MutantState::Run:
    setTurnSpeed(creatureInfo, 6_deg);
    // Being close enough to bite, or touching, stops the run so that Stand can choose the standing
    // attacks.
    if(m_flying || touched(TouchMask) || (info.bite && info.distance < AttackRange))
      setGoal(MutantState::Stand);
    else if(info.ahead && info.distance < RunningAttackRange)
      setGoal(MutantState::RunningAttack);
    else if(wishes.any() || mood == Mood::Bored || (mood == Mood::Stalk && info.distance < StalkRange))
      setGoal(MutantState::Stand);
    break;
  case MutantState::Attack:
    // Only a touch by the TouchMask bones lands the hit, and noRequired keeps it to one hit per
    // pass.
    if(noRequired && touched(TouchMask))
      attack(AttackDamage, MutantState::Stand);
    break;
  case MutantState::RunningAttack:
    if(noRequired && touched(TouchMask))
      attack(RunningAttackDamage, MutantState::Run);
    break;
  case MutantState::HeavyAttack:
    if(noRequired && touched(TouchMask))
      attack(HeavyAttackDamage, MutantState::Stand);
    break;
  case MutantState::Idle:
    // Idling clears the head target, so the head turns back to face forward.
    headTarget = 0_deg;
    if(wishes.any() || m_flying)
    {
      setGoal(MutantState::Stand);
      break;
    }
    switch(mood)
    {
    case Mood::Stalk:
      if(info.distance >= StalkRange)
        setGoal(MutantState::Stand);
      else if(info.zone == info.enemyZone || util::chance(256))
        setGoal(MutantState::Walk);
      break;
    case Mood::Bored:
      if(util::chance(256))
        setGoal(MutantState::Walk);
      break;
    case Mood::Attack:
    case Mood::Escape:
      setGoal(MutantState::Stand);
      break;
    }
    break;
  case MutantState::AimBullet:
    // Looking around moves the head turn from the neck onto mesh part 1 (see turnHeadAndNeck).
    m_shootBullet = true;
    m_lookingAround = true;
    // The shot is fired only if the wish still holds after aiming; otherwise the mutant goes back
    // to standing.
    setGoal(wishes.bullet ? MutantState::Shoot : MutantState::Stand);
    break;
  case MutantState::AimGrenade:
    m_throwGrenade = true;
    setGoal(wishes.grenade ? MutantState::Shoot : MutantState::Stand);
    break;
  case MutantState::Shoot:
    // No goal is set here, so the state leaves Shoot by its own animation.
    shoot();
    break;
  case MutantState::Leave:
    setGoal(MutantState::Stand);
    break;
  case MutantState::Fly:
    // The mutant lands only after giving up flight and once its y exactly equals the floor height.
    if(!m_flying && m_state.location.position.y == m_state.floor)
      setGoal(MutantState::Stand);
    break;
  }
}

void FlyingMutant::attack(core::Health damage, MutantState followUp)
{
  (void)spawnParticleAtBone(BloodOffset, BloodBone, &createBloodSplat);
  hitVesk(damage);
  // A non-zero required state makes noRequired false, which blocks further hits until the state is
  // reached.
  m_state.requiredAnimState = toAnimState(followUp);
}

void FlyingMutant::shoot()
{
  if(m_shootBullet)
  {
    // The flag is cleared before spawning, so a Shoot state lasting several ticks fires only one
    // bullet.
    m_shootBullet = false;
    (void)spawnParticleAtBone(BulletOffset, BulletBone, &createMutantBullet);
  }
  else if(m_throwGrenade)
  {
    // A bullet flag wins over a grenade flag; the grenade is used only when no bullet is armed.
    m_throwGrenade = false;
    (void)spawnParticleAtBone(GrenadeOffset, GrenadeBone, &createMutantGrenade);
  }
}

void FlyingMutant::turnHeadAndNeck(core::Angle headTarget)
{
  auto& creatureInfo = *m_creatureInfo;
  // When not looking around, the head starts from the neck's stored turn. rotateCreatureHead then
  // moves it, the result is stored back as the neck turn, and the head is reset to zero.
  if(!m_lookingAround)
    creatureInfo.headRotation = creatureInfo.neckRotation;
  rotateCreatureHead(headTarget);
  if(!m_lookingAround)
  {
    creatureInfo.neckRotation = creatureInfo.headRotation;
    creatureInfo.headRotation = 0_deg;
  }
  else
  {
    creatureInfo.neckRotation = 0_deg;
  }

  auto& skeleton = *getSkeleton();
  // These guards keep a model with fewer bones from indexing past its mesh parts; part 1 shows the
  // head turn and part 2 the neck turn.
  if(skeleton.getBoneCount() > 1)
    skeleton.getMeshPart(1).patch = core::QXRotation{0_deg, creatureInfo.headRotation, 0_deg}.toMatrix();
  if(skeleton.getBoneCount() > 2)
    skeleton.getMeshPart(2).patch = core::QXRotation{0_deg, creatureInfo.neckRotation, 0_deg}.toMatrix();
}

void FlyingMutant::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  // The base class's keys come first; deserialize reads the same four keys in the same order.
  AIAgent::serialize(ser);
  ser("shootBullet", m_shootBullet, "throwGrenade", m_throwGrenade, "flying", m_flying, "lookingAround",
    m_lookingAround);
}

void FlyingMutant::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  AIAgent::deserialize(ser);
  ser("shootBullet", m_shootBullet, "throwGrenade", m_throwGrenade, "flying", m_flying, "lookingAround",
    m_lookingAround);
}

WalkingMutant::WalkingMutant(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : FlyingMutant{name, world, room, item, model}
{
  // Only the level-item constructor applies the mask; the constructor for an object rebuilt from a
  // savegame leaves the mesh as it is.
  applyMeshMask(*getSkeleton(), VisibleMeshParts);
}

WalkingMutant::WalkingMutant(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : FlyingMutant{world, location}
{
}

WalkingMutant::~WalkingMutant() = default;
} // namespace engine::objects
