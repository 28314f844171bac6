/*
 * Runs the rat in whichever form its current type names. The land form perceives, picks states in
 * chooseLandStates and moves along the floor. The water form picks states in chooseWaterStates and
 * moves along the bottom while rising or sinking towards the surface. Each tick both forms look
 * for a water surface and switch through changeForm when one appears or disappears, keeping the
 * object and its AI record. A rat that dies in water finishes its death there, and once no surface
 * is found it lies dead in the land form.
 */
#include "rat.h"
#include "animstate.h"
#include "creaturemodels.h"
#include "levelobjecthelpers.h"

#include "engine/creatureai.h"
#include "engine/items_qx1.h"
#include "engine/world.h"
#include "util/helpers.h"

#include <algorithm>

namespace engine::objects
{
using namespace core::literals;

namespace
{
// Squared distances of the land form's bites.
constexpr int32_t StandingBiteRange = 341 * 341;
constexpr int32_t RunningBiteRange = 1536 * 1536;
static_assert(StandingBiteRange == 116281 && RunningBiteRange == 0x240000);
constexpr std::size_t HeadBone = 2;
constexpr std::size_t JawBone = 3;
// the world refuses a level whose model lacks them
static_assert(std::max(HeadBone, JawBone) < getCreatureBones(QX1ItemId::RatOnLand));
static_assert(std::max(HeadBone, JawBone) < getCreatureBones(QX1ItemId::RatInWater));
const core::GenericVec<core::Length> JawOffset{0_len, -11_len, 108_len};
// animations of the forms' models
constexpr std::size_t LandDeathAnimation = 8;
constexpr std::size_t WaterDeathAnimation = 2;

// isInWater compares against these, so the object's type is the only record of its form.
const core::TypeId LandType{static_cast<uint16_t>(QX1ItemId::RatOnLand)};
const core::TypeId WaterType{static_cast<uint16_t>(QX1ItemId::RatInWater)};
} // namespace

bool Rat::isInWater() const noexcept
{
  return m_state.type == WaterType;
}

void Rat::update()
{
  beginUpdate();
  if(isInWater())
    updateInWater();
  else
    updateOnLand();
}

bool Rat::changeForm(core::TypeId type, std::size_t animation)
{
  // a level without the other form's model keeps the rat in its form
  if(!changeType(type, animation))
    return false;
  // Without an AI record there is no path finder to adjust, and the change still counts as made.
  if(m_creatureInfo == nullptr)
    return true;
  const auto& traits = getTraits();
  m_creatureInfo->pathFinder.setLimits(
    getLevel(), core::Length{traits.stepLimit}, core::Length{traits.dropLimit}, core::Length{traits.flyLimit});
  return true;
}

void Rat::updateOnLand()
{
  auto headTarget = 0_deg;
  auto turn = 0_deg;
  // A dead land rat still runs the head, form and movement steps below with zero turn and head
  // angle, so it can still pass into water.
  if(m_state.health <= core::Health{0})
  {
    startDeath(LandDeathAnimation, toAnimState(RatLandState::Death));
  }
  else
  {
    const auto perception = perceiveAndTurn(false, 6_deg);
    headTarget = perception.headTarget;
    turn = perception.turn;
    chooseLandStates(perception.info);
  }

  rotateCreatureHead(headTarget);
  // On entering water the rat is put at the surface height, and the head patch and movement that
  // finish this tick already run under the water type.
  if(const auto surface = findWaterSurfaceHeight(); surface.has_value() && changeForm(WaterType, 0))
  {
    m_state.location.position.y = *surface;
    snapTransform();
  }
  patchHeadBone(HeadBone);
  moveCreature(turn, 0_deg);
}

void Rat::chooseLandStates(const ai::AiInfo& info)
{
  const auto noRequired = core::AnimStateId{uint16_t{0}};
  const auto setGoal = [this](RatLandState goal) { m_state.goalAnimState = toAnimState(goal); };
  // A touch counts only when the player is ahead, in every land state.
  const bool touchingAhead = info.ahead && touched(TouchMask);
  const bool canBite = m_state.requiredAnimState == noRequired && touchingAhead;
  const auto landBite = [this](RatLandState followUp)
  { bite(JawBone, JawOffset, BiteDamage, toAnimState(followUp)); };

  switch(static_cast<RatLandState>(m_state.currentAnimState.get()))
  {
  case RatLandState::Stand:
    if(m_state.requiredAnimState != noRequired)
      m_state.goalAnimState = m_state.requiredAnimState;
    else if(info.bite && info.distance < StandingBiteRange)
      setGoal(RatLandState::StandingBite);
    else
      setGoal(RatLandState::Run);
    break;
  case RatLandState::RunningBite:
    if(canBite)
      landBite(RatLandState::Run);
    break;
  case RatLandState::Run:
    if(touchingAhead)
    {
      setGoal(RatLandState::Stand);
    }
    else if(info.bite && info.distance < RunningBiteRange)
    {
      setGoal(RatLandState::RunningBite);
    }
    else if(info.ahead && util::chance(0x100))
    {
      // Stand becomes the goal and Idle is queued as the required state, which the Stand case
      // passes on as the goal on a later tick.
      setGoal(RatLandState::Stand);
      m_state.requiredAnimState = toAnimState(RatLandState::Idle);
    }
    break;
  case RatLandState::StandingBite:
    if(canBite)
      landBite(RatLandState::Stand);
    break;
  case RatLandState::Idle:
    // Idle holds until the mood is no longer Bored or the random chance hits.
    if(m_creatureInfo->mood != ai::Mood::Bored || util::chance(0x100))
      setGoal(RatLandState::Stand);
    break;
  case RatLandState::Death:
    break;
  }
}

void Rat::updateInWater()
{
  if(m_state.health <= core::Health{0})
  {
    updateDeadInWater();
    return;
  }

  const auto [info, headTarget, turn] = perceiveAndTurn(true, 3_deg);
  chooseWaterStates(info);
  rotateCreatureHead(headTarget);

  const auto surface = findWaterSurfaceHeight();
  // Leaving water switches to the land form, but this tick still ends with the water movement
  // below; without a surface the height stays on the floor.
  if(!surface.has_value())
    (void)changeForm(LandType, 0);

  // the movement runs along the bottom; the rat swims from where it was towards the surface
  auto& y = m_state.location.position.y;
  // The height before the move is kept, because the rise or fall is limited relative to it.
  const auto height = y;
  y = computeFloorAt(getLevel(), m_state.location);
  moveCreature(turn, 0_deg);
  if(surface.has_value())
    y = *surface < height - SwimClimb ? height - SwimClimb : std::min(*surface, height + SwimClimb);
  snapTransform();
}

void Rat::chooseWaterStates(const ai::AiInfo& info)
{
  const bool touchingAhead = info.ahead && touched(TouchMask);
  switch(static_cast<RatWaterState>(m_state.currentAnimState.get()))
  {
  case RatWaterState::Swim:
    if(touchingAhead)
      m_state.goalAnimState = toAnimState(RatWaterState::Bite);
    break;
  case RatWaterState::Bite:
    // The bite needs no pending required state, while Rest is made the goal in every Bite tick,
    // whether or not the bite hit.
    if(m_state.requiredAnimState == core::AnimStateId{uint16_t{0}} && touchingAhead)
      bite(JawBone, JawOffset, BiteDamage, toAnimState(RatWaterState::Swim));
    m_state.goalAnimState = toAnimState(RatWaterState::Rest);
    break;
  case RatWaterState::Rest:
  case RatWaterState::Death:
    break;
  }
}

void Rat::updateDeadInWater()
{
  startDeath(WaterDeathAnimation, toAnimState(RatWaterState::Death));
  rotateCreatureHead(0_deg);
  patchHeadBone(HeadBone);
  stepAnimation();
  // the death animation's end: the body no longer blocks, and the rat stays active so that it can drift ashore
  if(m_state.triggerState == TriggerState::Deactivated)
  {
    m_state.collidable = false;
    m_state.health = ObjectState::InstantDeath;
    m_state.triggerState = TriggerState::Active;
  }

  // While a surface is found the body stays in water; after that it becomes the land form in its
  // death animation and is set on the floor, unless the land model is missing.
  if(findWaterSurfaceHeight().has_value() || !changeForm(LandType, LandDeathAnimation))
    return;
  m_state.currentAnimState = m_state.goalAnimState = toAnimState(RatLandState::Death);
  m_state.location.position.y = computeFloorAt(getLevel(), m_state.location);
  snapTransform();
}
} // namespace engine::objects
