/*
 * Drives the crocodile each tick in one of two forms, picked by its current item type. The land
 * form perceives, turns or spins, and sets its goal animation state from the AI mood, biting when
 * in range. The water form turns while perceiving, attacks on touch, and keeps at least
 * DivingDepth below the surface. Entering a water room makes it the water form, and losing the
 * surface makes it the land form; each change swaps the type and the path finder's limits. A dead
 * water form floats up to the surface and frees its AI record there, or becomes the land form's
 * corpse on the floor once the water is gone.
 */
#include "crocodile.h"
#include "animstate.h"
#include "creaturemodels.h"
#include "levelobjecthelpers.h"

#include "engine/creatureai.h"
#include "engine/items_qx1.h"
#include "engine/skeletalmodelnode.h"
#include "engine/world.h"
#include "engine/world/room.h"

#include <algorithm>

namespace engine::objects
{
using namespace core::literals;

namespace
{
// Squared distance within which a standing crocodile bites.
constexpr int32_t BiteRange = 435 * 435;
// The standing bite compares info.distance against this squared value: 435 * 435 = 189225.
static_assert(BiteRange == 189225);
// HeadBone goes to patchHeadBone in both forms; JawBone goes to bite together with JawOffset.
constexpr std::size_t HeadBone = 8;
constexpr std::size_t JawBone = 9;
// the world refuses a level whose model lacks them
static_assert(std::max(HeadBone, JawBone) < getCreatureBones(QX1ItemId::CrocodileOnLand));
static_assert(std::max(HeadBone, JawBone) < getCreatureBones(QX1ItemId::CrocodileInWater));
// Offset from the jaw bone handed to bite in both forms.
const core::GenericVec<core::Length> JawOffset{5_len, -21_len, 467_len};
// animations of the forms' models
constexpr std::size_t LandDeathAnimation = 11;
constexpr std::size_t WaterDeathAnimation = 4;

// isInWater compares the current type with WaterType, so changeType alone flips the form.
const core::TypeId LandType{static_cast<uint16_t>(QX1ItemId::CrocodileOnLand)};
const core::TypeId WaterType{static_cast<uint16_t>(QX1ItemId::CrocodileInWater)};

// The path finder's limits of the two forms: the land form walks the ground zone, the water form swims in the
// fly zone up and down any depth.
struct Limits
{
  core::Length step;
  core::Length drop;
  core::Length fly;
};
// Passed to pathFinder.setLimits in the order step, drop, fly.
constexpr Limits LandLimits{256_len, -256_len, 0_len};
constexpr Limits WaterLimits{20480_len, -20480_len, 16_len};

// Does nothing when the agent has no AI record, such as after a dead water form freed it, so a
// corpse can still change form.
void setLimits(AIAgent& creature, const Limits& limits)
{
  if(creature.m_creatureInfo == nullptr)
    return;
  creature.m_creatureInfo->pathFinder.setLimits(creature.getLevel(), limits.step, limits.drop, limits.fly);
}
} // namespace

bool Crocodile::isInWater() const noexcept
{
  return m_state.type == WaterType;
}

void Crocodile::update()
{
  // Common agent work comes first, then the update of exactly one form.
  beginUpdate();
  if(isInWater())
    updateInWater();
  else
    updateOnLand();
}

void Crocodile::updateOnLand()
{
  // A dead land crocodile keeps both its head target and its body turn at zero.
  auto headTarget = 0_deg;
  auto turn = 0_deg;
  if(m_state.health <= core::Health{0})
  {
    // Death starts only once: after it starts, the current state is Death, and health is forced to
    // InstantDeath.
    if(m_state.currentAnimState != toAnimState(CrocodileLandState::Death))
    {
      startDeath(LandDeathAnimation, toAnimState(CrocodileLandState::Death));
      m_state.health = ObjectState::InstantDeath;
    }
  }
  else
  {
    const auto perception = perceive(true);
    headTarget = perception.headTarget;
    if(m_state.currentAnimState == toAnimState(CrocodileLandState::Spin))
    {
      // Spin turns a fixed 6 degrees per tick instead of seeking the target, so turn stays 0 for
      // moveCreature.
      m_state.rotation.y += 6_deg;
    }
    else
    {
      auto maxTurn = 3_deg;
      // Turns at most 3 degrees toward the target, and the amount turned is handed to
      // moveCreature.
      turn = rotateTowardsTarget(maxTurn);
    }
    chooseLandStates(perception.info);
  }

  rotateCreatureHead(headTarget);
  // Entering a water room switches the form after this tick's land logic, yet moveCreature below
  // still gets this tick's land turn.
  if(m_state.location.room->isWaterRoom)
    becomeWaterForm();
  patchHeadBone(HeadBone);
  moveCreature(turn, 0_deg);
}

void Crocodile::chooseLandStates(const ai::AiInfo& info)
{
  using ai::Mood;
  // Reads the record without a null check; this is reached only from the living branch of
  // updateOnLand.
  const auto mood = m_creatureInfo->mood;
  const auto setGoal = [this](CrocodileLandState goal) { m_state.goalAnimState = toAnimState(goal); };
  // A run or walk stops when the target is ahead and any bone sphere in LandTouchMask touches.
  const bool touchingAhead = info.ahead && touched(LandTouchMask);
  const bool facing = info.angle >= -90_deg && info.angle <= 90_deg;
  const bool far = info.distance > ai::FarDistance;

  switch(static_cast<CrocodileLandState>(m_state.currentAnimState.get()))
  {
  case CrocodileLandState::Stand:
    // Biting takes precedence over mood: a distance of 180000 is under 189225 and bites, while
    // 190000 falls through to the mood.
    if(info.bite && info.distance < BiteRange)
    {
      setGoal(CrocodileLandState::Bite);
      break;
    }
    switch(mood)
    {
    case Mood::Attack:
      // It runs unless the target is both far and outside ±90°, in which case it spins round
      // first.
      setGoal(facing || !far ? CrocodileLandState::Run : CrocodileLandState::Spin);
      break;
    case Mood::Escape:
      setGoal(CrocodileLandState::Run);
      break;
    case Mood::Stalk:
      setGoal(CrocodileLandState::Walk);
      break;
    // A bored crocodile keeps whatever goal it already has.
    case Mood::Bored:
      break;
    }
    break;
  case CrocodileLandState::Run:
    if(touchingAhead)
    {
      setGoal(CrocodileLandState::Stand);
      break;
    }
    switch(mood)
    {
    case Mood::Stalk:
      setGoal(CrocodileLandState::Walk);
      break;
    case Mood::Bored:
      setGoal(CrocodileLandState::Stand);
      break;
    case Mood::Attack:
      // A far target behind stops the run, so next tick Stand can choose Spin.
      if(far && !facing)
        setGoal(CrocodileLandState::Stand);
      break;
    case Mood::Escape:
      break;
    }
    break;
  case CrocodileLandState::Walk:
    if(touchingAhead)
    {
      setGoal(CrocodileLandState::Stand);
      break;
    }
    switch(mood)
    {
    case Mood::Attack:
    case Mood::Escape:
      setGoal(CrocodileLandState::Run);
      break;
    case Mood::Bored:
      setGoal(CrocodileLandState::Stand);
      break;
    case Mood::Stalk:
      break;
    }
    break;
  case CrocodileLandState::Spin:
    // Spin hands over to Walk only when the angle is strictly inside ±90°, whereas the facing test
    // above includes ±90°.
    if(info.angle > -90_deg && info.angle < 90_deg)
      setGoal(CrocodileLandState::Walk);
    break;
  case CrocodileLandState::Bite:
    // the jaws snap shut whether or not they reach the player
    if(m_state.requiredAnimState == core::AnimStateId{uint16_t{0}})
      bite(JawBone, JawOffset, BiteDamage, toAnimState(CrocodileLandState::Stand));
    break;
  case CrocodileLandState::Death:
    break;
  }
}

void Crocodile::updateInWater()
{
  if(m_state.health <= core::Health{0})
  {
    // The dead water form skips perception entirely.
    updateDeadInWater();
    return;
  }

  // the swimming body turns here only; the movement step gets no turn
  const auto perception = perceiveAndTurn(true, 3_deg);
  chooseWaterStates(perception.info);
  rotateCreatureHead(perception.headTarget);

  if(const auto surface = findWaterSurfaceHeight(); surface.has_value())
  {
    auto& y = m_state.location.position.y;
    // Y grows downward here, so this keeps the body at least DivingDepth below the surface: with
    // the surface at 1000 and y at 1100, y becomes 1256.
    y = std::max(y, *surface + DivingDepth);
  }
  else
  {
    // No surface was found, so the crocodile has left the water.
    becomeLandForm();
  }
  patchHeadBone(HeadBone);
  moveCreature(0_deg, 0_deg);
}

void Crocodile::chooseWaterStates(const ai::AiInfo& info)
{
  // Attacking needs the AI to allow a bite and any bone sphere to touch.
  const bool touchingLevel = info.bite && m_state.touchBits.any();
  switch(static_cast<CrocodileWaterState>(m_state.currentAnimState.get()))
  {
  case CrocodileWaterState::Swim:
    if(touchingLevel)
      m_state.goalAnimState = toAnimState(CrocodileWaterState::Attack);
    break;
  case CrocodileWaterState::Attack:
    // each pass through the attack animation may bite once
    if(getSkeleton()->getFrameInAnimation() == 0_frame)
      m_state.requiredAnimState = core::AnimStateId{uint16_t{0}};
    if(!touchingLevel)
      m_state.goalAnimState = toAnimState(CrocodileWaterState::Swim);
    else if(m_state.requiredAnimState == core::AnimStateId{uint16_t{0}})
      bite(JawBone, JawOffset, BiteDamage, toAnimState(CrocodileWaterState::Swim));
    break;
  case CrocodileWaterState::Death:
    break;
  }
}

void Crocodile::updateDeadInWater()
{
  if(m_state.currentAnimState != toAnimState(CrocodileWaterState::Death))
  {
    startDeath(WaterDeathAnimation, toAnimState(CrocodileWaterState::Death));
    m_state.health = ObjectState::InstantDeath;
  }

  auto& y = m_state.location.position.y;
  if(const auto surface = findWaterSurfaceHeight(); surface.has_value())
  {
    // the body floats up to the surface, where it gives up its AI record
    if(y > *surface + FloatSpeed)
    {
      y -= FloatSpeed;
    }
    else if(y < *surface)
    {
      y = *surface;
      freeCreatureInfo();
    }
  }
  else if(changeType(LandType, LandDeathAnimation))
  {
    // drifted ashore: the land form's body on the floor; it keeps to the ground as the living land form does
    m_state.currentAnimState = m_state.goalAnimState = toAnimState(CrocodileLandState::Death);
    y = computeFloorAt(getLevel(), m_state.location);
    m_state.rotation.x = 0_deg;
    // Sets the limits even after the record has been freed; setLimits ignores a missing record.
    setLimits(*this, LandLimits);
  }

  // The corpse gets no moveCreature: it only animates and updates its floor height and room.
  stepAnimation();
  const auto sector = m_state.location.resolveSector();
  m_state.floor = getLevel().computeFloorHeight(sector, m_state.location.position);
  setCurrentRoom(m_state.location.room);
}

void Crocodile::becomeWaterForm()
{
  // a level without the other form's model keeps the crocodile in its form
  if(!changeType(WaterType, 0))
    return;
  setLimits(*this, WaterLimits);
}

void Crocodile::becomeLandForm()
{
  // Fails silently without the land model, so the water form retries on each tick that finds no
  // surface.
  if(!changeType(LandType, 0))
    return;
  // The swimming body may be tilted and at any depth, so its pitch is levelled and it is put on
  // the floor.
  m_state.rotation.x = 0_deg;
  m_state.location.position.y = computeFloorAt(getLevel(), m_state.location);
  setLimits(*this, LandLimits);
}
} // namespace engine::objects
