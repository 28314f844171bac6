/*
 * Runs the bear's animation states each tick: update perceives and turns a living bear, or turns a
 * dying one slowly, hands the choice to chooseStates or chooseDyingStates, and finishUpdate moves
 * it and aims the head bone. Choices read the current animation state, the record's mood and
 * squared distances from the view. m_hurt links both paths and is saved with the object.
 */
#include "bear.h"

#include "animstate.h"
#include "creaturemodels.h"
#include "engine/creatureai.h"
#include "serialization/serialization.h"
#include "util/helpers.h"
#include "veskobject.h"

#include <algorithm>

namespace engine::objects
{
using namespace core::literals;

namespace
{
// Squared distances of the bear's decisions.
constexpr int32_t OverDeadPlayerRange = 768 * 768;
// As squares, e.g. a strike needs the view's distance under 600 * 600 = 360000.
constexpr int32_t StrikeRange = 600 * 600;
constexpr int32_t ChargeRange = 1024 * 1024;
constexpr int32_t RearRange = 2048 * 2048;
static_assert(OverDeadPlayerRange == 0x90000 && StrikeRange == 360000 && RearRange == 0x400000);
constexpr std::size_t HeadBone = 14;
// the world refuses a level whose model lacks them
static_assert(HeadBone < getCreatureBones(QX1ItemId::Bear));
const core::GenericVec<core::Length> JawOffset{0_len, 96_len, 335_len};

} // namespace

void Bear::update()
{
  beginUpdate();
  auto headTarget = 0_deg;
  core::Angle turn;

  if(m_state.health <= core::Health{0})
  {
    // A dying bear still turns towards its target, by at most 1 degree a tick.
    auto maxTurn = 1_deg;
    turn = rotateTowardsTarget(maxTurn);
    chooseDyingStates();
  }
  else
  {
    const auto perception = perceiveAndTurn(true);
    // the head follows the player even behind the bear
    headTarget = perception.info.angle;
    turn = perception.turn;
    chooseStates(perception.info);
  }

  finishUpdate(turn, 0_deg, headTarget, HeadBone);
}

void Bear::chooseStates(const ai::AiInfo& info)
{
  using ai::Mood;
  auto& creatureInfo = *m_creatureInfo;
  const auto mood = creatureInfo.mood;
  // Zero is the empty required state in every comparison below.
  const auto noRequired = core::AnimStateId{uint16_t{0}};
  const auto setGoal = [this](BearState goal)
  {
    m_state.goalAnimState = toAnimState(goal);
  };
  const auto setRequired = [this](BearState required)
  {
    m_state.requiredAnimState = toAnimState(required);
  };
  const auto setTurnSpeed = [&creatureInfo](core::Angle perFrame)
  {
    creatureInfo.maxTurnSpeed = core::RotationSpeed{perFrame.get()};
  };
  const bool touching = touched(TouchMask);
  // asked when needed: a running bear's contact may have just killed the player
  const auto veskDead = [this]
  {
    return getVesk().m_state.health <= core::Health{0};
  };
  // Set before the switch, so a hit in this tick already blocks rearing and cuts short an upright
  // walk.
  if(m_state.isHit)
    m_hurt = true;

  switch(static_cast<BearState>(m_state.currentAnimState.get()))
  {
  case BearState::Walk:
    setTurnSpeed(2_deg);
    // Order matters: a dead player touched ahead stops the walk first; any mood but Bored stops it
    // too, Escape also dropping a pending required state; a bored bear stops only by chance, then
    // to roar.
    if(veskDead() && touching && info.ahead)
      setGoal(BearState::Stand);
    else if(mood != Mood::Bored)
    {
      setGoal(BearState::Stand);
      if(mood == Mood::Escape)
        m_state.requiredAnimState = noRequired;
    }
    else if(util::chance(0x50))
    {
      setGoal(BearState::Stand);
      setRequired(BearState::Roar);
    }
    break;
  case BearState::Stand:
    // Over a dead player the bear stands over the body when it can bite within 768, and walks
    // otherwise.
    if(veskDead())
      setGoal(info.bite && info.distance < OverDeadPlayerRange ? BearState::OverDeadPlayer : BearState::Walk);
    else if(m_state.requiredAnimState != noRequired)
      m_state.goalAnimState = m_state.requiredAnimState;
    else
      setGoal(mood == Mood::Bored ? BearState::Walk : BearState::Run);
    break;
  case BearState::WalkUpright:
    // Each branch returns to standing upright; only the required state after it differs: none when
    // hurt or fleeing, a roar when bored or by chance, all fours when past 2048 or by chance.
    if(m_hurt)
    {
      setGoal(BearState::StandUpright);
      m_state.requiredAnimState = noRequired;
    }
    else if(info.ahead && touching)
      setGoal(BearState::StandUpright);
    else if(mood == Mood::Escape)
    {
      setGoal(BearState::StandUpright);
      m_state.requiredAnimState = noRequired;
    }
    else if(mood == Mood::Bored || util::chance(0x50))
    {
      setGoal(BearState::StandUpright);
      setRequired(BearState::Roar);
    }
    else if(info.distance > RearRange || util::chance(0x600))
    {
      setGoal(BearState::StandUpright);
      setRequired(BearState::Stand);
    }
    break;
  case BearState::Run:
    setTurnSpeed(5_deg);
    // Contact damage comes before the goal check, so every touching tick of a run hurts, even one
    // that stops it.
    if(touching)
      hitVesk(ContactDamage);
    if(mood == Mood::Bored || veskDead())
      setGoal(BearState::Stand);
    else if(info.ahead && m_state.requiredAnimState == noRequired)
    {
      // Rearing needs a bear never hit, within 2048 and a chance roll; failing that, a bear within
      // 1024 charges.
      if(!m_hurt && info.distance < RearRange && util::chance(0x300))
      {
        setGoal(BearState::Stand);
        setRequired(BearState::StandUpright);
      }
      else if(info.distance < ChargeRange)
        setGoal(BearState::Charge);
    }
    break;
  case BearState::StandUpright:
    if(m_hurt)
    {
      m_state.requiredAnimState = noRequired;
      setGoal(BearState::Stand);
    }
    else if(m_state.requiredAnimState != noRequired)
      m_state.goalAnimState = m_state.requiredAnimState;
    else if(mood == Mood::Bored || mood == Mood::Escape)
      setGoal(BearState::Stand);
    else
      setGoal(info.bite && info.distance < StrikeRange ? BearState::Strike : BearState::WalkUpright);
    break;
  case BearState::Charge:
    if(m_state.requiredAnimState == noRequired && touching)
      bite(HeadBone, JawOffset, ChargeDamage, toAnimState(BearState::Stand));
    break;
  case BearState::Strike:
    if(m_state.requiredAnimState == noRequired && touching)
    {
      hitVesk(StrikeDamage);
      // The required state also blocks a second hit on later ticks, since the check above needs
      // none pending.
      setRequired(BearState::StandUpright);
    }
    break;
  case BearState::Roar:
  case BearState::OverDeadPlayer:
  case BearState::Death:
    break;
  }
}

void Bear::chooseDyingStates()
{
  const auto setGoal = [this](BearState goal)
  {
    m_state.goalAnimState = toAnimState(goal);
  };
  // Each living state steps towards Death: all fours through Stand, which clears m_hurt, upright
  // through StandUpright, which sets it, so only a bear killed upright keeps m_hurt in Death.
  switch(static_cast<BearState>(m_state.currentAnimState.get()))
  {
  case BearState::Walk:
  case BearState::Run:
    setGoal(BearState::Stand);
    break;
  case BearState::Stand:
    setGoal(BearState::Death);
    m_hurt = false;
    break;
  case BearState::WalkUpright:
    setGoal(BearState::StandUpright);
    break;
  case BearState::StandUpright:
    m_hurt = true;
    setGoal(BearState::Death);
    break;
  case BearState::Death:
    if(m_hurt && touched(TouchMask))
    {
      hitVesk(FallDamage);
      // Cleared after the hit so the fall hurts on one touching tick only.
      m_hurt = false;
    }
    break;
  case BearState::Roar:
  case BearState::Charge:
  case BearState::Strike:
  case BearState::OverDeadPlayer:
    break;
  }
}

void Bear::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  AIAgent::serialize(ser);
  ser("hurt", m_hurt);
}

// Reads the same keys in the same order serialize writes them.
void Bear::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  AIAgent::deserialize(ser);
  ser("hurt", m_hurt);
}
} // namespace engine::objects
