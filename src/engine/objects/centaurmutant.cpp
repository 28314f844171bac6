/*
 * Drives the centaur mutant each tick. update perceives and turns toward its target, then hands
 * the view to chooseStates, which picks the goal and required animation states. It then turns the
 * head and the aiming mesh part and moves the creature through moveCreature. Grenades and the
 * close-range blow are spawned inside chooseStates when the matching states are reached. Once dead
 * it plays its death animation, and when its trigger state is Deactivated after the move it
 * shatters every mesh part and is killed.
 */
#include "centaurmutant.h"

#include "animstate.h"
#include "creaturemodels.h"
#include "engine/creatureai.h"
#include "engine/items_qx1.h"
#include "engine/particle.h"
#include "engine/skeletalmodelnode.h"
#include "engine/skeletalmodelworld.h"
#include "engine/world/animation.h"
#include "engine/world/animationchecks.h"
#include "engine/world/skeletalmodeltype.h"
#include "shatter.h"
#include "util/helpers.h"

#include <bitset>
#include <algorithm>

namespace engine::objects
{
using namespace core::literals;

namespace
{
// Compared with info.distance, so this is a squared distance of 1536 units.
constexpr int32_t CloseAttackRange = 1536 * 1536;
constexpr core::Health CloseAttackDamage{200};
// Compared with util::rand15() on every tick spent in Run, so a run only rarely turns into a close
// attack when the target is neither close nor in the line of fire.
constexpr int RunAttackChance = 96;

constexpr std::size_t BloodBone = 5;
const core::GenericVec<core::Length> BloodOffset{50_len, 30_len, 0_len};
constexpr std::size_t GrenadeBone = 13;
// the world refuses a level whose model lacks them
static_assert(
  std::max({BloodBone, CentaurMutant::AimingBone, GrenadeBone}) < getCreatureBones(QX1ItemId::CentaurMutant));
const core::GenericVec<core::Length> GrenadeOffset{11_len, 415_len, 41_len};

constexpr core::Length ShrapnelDamage{100};

} // namespace

CentaurMutant::CentaurMutant(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : AIAgent{name, world, room, item, model}
{
}

CentaurMutant::CentaurMutant(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : AIAgent{world, location}
{
}

CentaurMutant::~CentaurMutant() = default;

void CentaurMutant::update()
{
  beginUpdate();
  auto headTarget = 0_deg;
  auto turn = 0_deg;

  if(m_state.health <= core::Health{0})
  {
    // a model without the death animation: the creature does not die
    if(m_state.currentAnimState != toAnimState(CentaurState::Dead))
      (void)playAnimation(DeathAnimation, toAnimState(CentaurState::Dead));
  }
  else
  {
    const auto perception = perceiveAndTurn(true, 4_deg);
    headTarget = perception.headTarget;
    turn = perception.turn;
    chooseStates(perception.info);
  }

  rotateCreatureHead(headTarget);
  // The aiming part is rotated from the AI record's neck angle (pitch) and head angle (yaw) after
  // rotateCreatureHead has updated them, so it follows the head every tick.
  getSkeleton()->getMeshPart(AimingBone).patch
    = core::QXRotation{m_creatureInfo->neckRotation, m_creatureInfo->headRotation, 0_deg}.toMatrix();
  moveCreature(turn, 0_deg);

  if(m_state.triggerState == TriggerState::Deactivated)
  {
    playSoundEffect(QX1SoundEffect::Mummy);
    (void)shatterModel(*this, std::bitset<32>{}.set(), ShrapnelDamage);
    kill();
    m_state.triggerState = TriggerState::Deactivated;
  }
}

void CentaurMutant::chooseStates(const ai::AiInfo& info)
{
  // State id 0 stands for no required state.
  const auto noRequired = core::AnimStateId{uint16_t{0}};
  const auto setGoal = [this](CentaurState goal) { m_state.goalAnimState = toAnimState(goal); };
  const auto setGoalRequired = [this](CentaurState goal, CentaurState required)
  {
    m_state.goalAnimState = toAnimState(goal);
    m_state.requiredAnimState = toAnimState(required);
  };
  // Both the bite flag of the view and the squared distance below the limit are needed.
  const bool inCloseRange = info.bite && info.distance < CloseAttackRange;

  switch(static_cast<CentaurState>(m_state.currentAnimState.get()))
  {
  case CentaurState::Stand:
    m_creatureInfo->neckRotation = 0_deg;
    // A required state queued from Run or Fire takes over before any fresh choice.
    if(m_state.requiredAnimState != noRequired)
      m_state.goalAnimState = m_state.requiredAnimState;
    else if(canShootAtVesk(info) && !inCloseRange)
      setGoal(CentaurState::Aim);
    else
      setGoal(CentaurState::Run);
    break;
  case CentaurState::Fire:
    // Only the first tick in Fire with no required state launches a grenade. Setting Aim as
    // required both stops repeats and sends the centaur back to aiming afterwards.
    if(m_state.requiredAnimState == noRequired)
    {
      m_state.requiredAnimState = toAnimState(CentaurState::Aim);
      const auto grenade = spawnParticleAtBone(GrenadeOffset, GrenadeBone, &createMutantGrenade);
      // When a grenade did spawn, its pitch becomes the neck rotation, so the aiming part points
      // along the shot.
      if(grenade != nullptr)
        m_creatureInfo->neckRotation = grenade->rotation.x;
    }
    break;
  case CentaurState::Run:
    if(inCloseRange)
      setGoalRequired(CentaurState::Stand, CentaurState::CloseAttack);
    else if(canShootAtVesk(info))
      setGoalRequired(CentaurState::Stand, CentaurState::Aim);
    else if(util::rand15() < RunAttackChance)
      setGoalRequired(CentaurState::Stand, CentaurState::CloseAttack);
    break;
  case CentaurState::Aim:
    if(m_state.requiredAnimState != noRequired)
      m_state.goalAnimState = m_state.requiredAnimState;
    else
      setGoal(canShootAtVesk(info) ? CentaurState::Fire : CentaurState::Stand);
    break;
  case CentaurState::CloseAttack:
    // Required Stand marks the blow as landed, so one attack hits at most once; without a touch of
    // the TouchMask spheres there is no damage.
    if(m_state.requiredAnimState == noRequired && touched(TouchMask))
    {
      (void)spawnParticleAtBone(BloodOffset, BloodBone, &createBloodSplat);
      hitVesk(CloseAttackDamage);
      m_state.requiredAnimState = toAnimState(CentaurState::Stand);
    }
    break;
  case CentaurState::Dead:
    break;
  }
}
} // namespace engine::objects
