/*
 * Builds each enemy's per-tick view of the player (AiInfo) and uses it to update the creature's
 * mood and its path finder's target. updateMood first drops a target box the creature may not use.
 * It then asks decideMood for a mood change under the violent or the timid rules, and restarts the
 * random search when the mood changed. chooseTarget then picks a box by mood, and updateMood falls
 * back to the creature's own box when the path finder has none, ending with one calculateTarget
 * step. Chances come from util::rand15, so the order of these calls decides which draws each rule
 * gets.
 */
#include "creatureai.h"

#include "core/angle.h"
#include "engine/objectmanager.h"
#include "engine/objects/aiagent.h"
#include "engine/objects/veskobject.h"
#include "engine/world.h"
#include "engine/world/box.h"
#include "engine/world/sector.h"
#include "util/helpers.h"

#include <gsl/gsl-lite.hpp>

namespace engine::ai
{
using namespace core::literals;

namespace
{
// The box the player stands on, or null.
const world::Box* findVeskBox(const objects::VeskObject& vesk)
{
  const auto* sector = vesk.m_state.getCurrentSector();
  // Null when the player is in no sector, or when the player's sector has no box.
  return sector == nullptr ? nullptr : sector->box;
}

// A chance of n in 32768.
bool chance(int n)
{
  // Example: chance(2048) is 2048 / 32768, one in 16.
  return util::rand15() < n;
}

// The mood rules of creatures that attack whenever they can get to the player.
std::optional<Mood> decideViolentMood(Mood mood, bool reachable, bool isHit)
{
  // Bored or stalking turns to attack as soon as the player is reachable, otherwise to escape when
  // hit. Attack drops to bored when the player gets out of reach. Escape returns to attack once
  // the player is reachable again.
  switch(mood)
  {
  case Mood::Bored:
  case Mood::Stalk:
    if(reachable)
      return Mood::Attack;
    if(isHit)
      return Mood::Escape;
    return std::nullopt;
  case Mood::Attack:
    return reachable ? std::nullopt : std::optional{Mood::Bored};
  case Mood::Escape:
    return reachable ? std::optional{Mood::Attack} : std::nullopt;
  }
  return std::nullopt;
}

// The mood rules of creatures that stalk from afar and may flee when hit.
std::optional<Mood> decideTimidMood(Mood mood, bool reachable, bool isHit, bool far, bool hasTargetBox)
{
  // when hit the chance is drawn first, whether or not the player is reachable
  const auto fleesFromHit = [&] { return isHit && (chance(2048) || !reachable); };
  switch(mood)
  {
  case Mood::Bored:
  case Mood::Stalk:
    if(fleesFromHit())
      return Mood::Escape;
    if(!reachable)
      return std::nullopt;
    // A far but reachable player makes a bored creature stalk first. A stalking one keeps stalking
    // while it has a target box and otherwise attacks. Example: distance 3100 squared is at least
    // FarDistance, so with Stalk and a target box the mood stays.
    if(far && mood == Mood::Bored)
      return Mood::Stalk;
    if(far && hasTargetBox)
      return std::nullopt;
    return Mood::Attack;
  case Mood::Attack:
    if(fleesFromHit())
      return Mood::Escape;
    // An attacking creature loses interest only when neither hit nor able to reach the player; a
    // hit creature that did not flee keeps attacking.
    if(!isHit && !reachable)
      return Mood::Bored;
    return std::nullopt;
  case Mood::Escape:
    // The chance is drawn only when the player is reachable, since && stops at a false left side.
    if(reachable && chance(256))
      return Mood::Stalk;
    return std::nullopt;
  }
  return std::nullopt;
}

// The target box and mood a creature's mood leads to; newTargetBox is the box to head for, or null to keep the
// path finder's.
void chooseTarget(objects::AIAgent& creature, const AiInfo& info, const world::Box*& newTargetBox)
{
  // The record is dereferenced unchecked; updateMood, the only caller, returns earlier without
  // one.
  auto& creatureInfo = *creature.m_creatureInfo;
  auto& pathFinder = creatureInfo.pathFinder;
  const auto& world = creature.getWorld();
  const auto& state = creature.m_state;
  // Sets both the path finder's random search target and the box this tick heads for.
  const auto aimAt = [&](const BoxPtr& box)
  {
    pathFinder.setRandomSearchTarget(box);
    newTargetBox = box;
  };

  switch(creatureInfo.mood)
  {
  case Mood::Bored:
  {
    // Bored: a random box valid for the zone becomes the target; a stalk box also turns the mood
    // to Stalk, any other box is taken only if no target box is chosen yet.
    const auto box = pathFinder.getRandomBox();
    if(!creature.isValidTargetBox(info.zone, *box))
      break;
    if(state.isStalkBox(world, *box))
    {
      aimAt(box);
      creatureInfo.mood = Mood::Stalk;
    }
    else if(newTargetBox == nullptr)
    {
      aimAt(box);
    }
    break;
  }
  case Mood::Attack:
  {
    // Attack: the target is refreshed on a tick only with a chance of targetUpdateChance in 32768,
    // compared as signed 16-bit values.
    if(static_cast<int16_t>(util::rand15()) >= creature.getTraits().targetUpdateChance)
      break;
    const auto& vesk = creature.getVesk();
    // A player without a box leaves no new target box, but the movement target still becomes the
    // player's position.
    newTargetBox = findVeskBox(vesk);
    pathFinder.m_target = vesk.m_state.location.position;
    // A flying creature aims at the player's position moved by the y minimum of the player's
    // bounding box while the player is on land.
    if(pathFinder.m_fly != 0_len && vesk.underwaterState == objects::UnderwaterState::OnLand)
      pathFinder.m_target.y += vesk.getBoundingBox().y.min;
    break;
  }
  case Mood::Escape:
  {
    const auto box = pathFinder.getRandomBox();
    // Escape keeps a box already chosen and draws a new one only when there is none.
    if(newTargetBox != nullptr || !creature.isValidTargetBox(info.zone, *box))
      break;
    if(state.isFleeBox(world, *box))
    {
      aimAt(box);
    }
    else if(info.isReachable() && state.isStalkBox(world, *box))
    {
      aimAt(box);
      creatureInfo.mood = Mood::Stalk;
    }
    break;
  }
  case Mood::Stalk:
  {
    // Stalk keeps the chosen box while it is still a stalk box.
    if(newTargetBox != nullptr && state.isStalkBox(world, *newTargetBox))
      break;
    const auto box = pathFinder.getRandomBox();
    if(!creature.isValidTargetBox(info.zone, *box))
      break;
    if(state.isStalkBox(world, *box))
    {
      aimAt(box);
    }
    else if(newTargetBox == nullptr)
    {
      aimAt(box);
      // Taking a non-stalk box with the player out of reach makes the creature bored.
      if(!info.isReachable())
        creatureInfo.mood = Mood::Bored;
    }
    break;
  }
  }
}
} // namespace

AiInfo::AiInfo(const objects::AIAgent& creature)
{
  // Without the record every field keeps its zero default.
  if(creature.m_creatureInfo == nullptr)
    return;

  const auto& state = creature.m_state;
  // The creature must stand on a box; getCurrentBox is dereferenced unchecked.
  zone = creature.getZone(*state.getCurrentBox());

  const auto& vesk = creature.getVesk();
  if(const auto* veskBox = findVeskBox(vesk); veskBox == nullptr)
  {
    enemyZone = NoZone;
    enemyUnreachable = true;
  }
  else
  {
    const auto& pathFinder = creature.m_creatureInfo->pathFinder;
    enemyZone = creature.getZone(*veskBox);
    // The player is unreachable when the path finder may not visit the player's box, or has found
    // the creature's own box cut off.
    enemyUnreachable = !pathFinder.canVisit(*veskBox) || pathFinder.isUnreachable(state.getCurrentBox());
  }

  // The view is taken from a point pivotLength ahead of the creature along its yaw, not from its
  // origin.
  const auto pivot = util::yawVector(creature.getTraits().pivotLength, state.rotation.y, 0_len);
  const auto& veskPosition = vesk.m_state.location.position;
  const auto dx = veskPosition.x - (state.location.position.x + pivot.x);
  const auto dz = veskPosition.z - (state.location.position.z + pivot.z);
  const auto bearing = core::angleFromAtan(dx, dz);
  distance = squaredDistance(dx, dz);
  angle = bearing - state.rotation.y;
  // bearing + 180 degrees points from the player to the creature, so subtracting the player's
  // heading gives 0 when the player looks straight at the creature.
  enemyFacing = bearing + 180_deg - vesk.m_state.rotation.y;
  // -180 degrees is behind
  ahead = angle > -90_deg && angle < 90_deg;
  // Both bounds are strict: a height difference of exactly 256 does not count.
  bite = ahead && state.location.position.y - 256_len < veskPosition.y
         && veskPosition.y < state.location.position.y + 256_len;
}

std::optional<Mood> decideMood(
  const AiInfo& info, const CreatureInfo& creatureInfo, bool isHit, bool violent, bool hasTargetBox)
{
  if(violent)
    return decideViolentMood(creatureInfo.mood, info.isReachable(), isHit);
  // The player is far at a saturated squared distance of FarDistance or more.
  return decideTimidMood(creatureInfo.mood, info.isReachable(), isHit, info.distance >= FarDistance, hasTargetBox);
}

void updateMood(objects::AIAgent& creature, const AiInfo& info, bool violent)
{
  if(creature.m_creatureInfo == nullptr)
    return;

  auto& creatureInfo = *creature.m_creatureInfo;
  auto& pathFinder = creatureInfo.pathFinder;
  const world::Box* newTargetBox = pathFinder.getTargetBox();
  // The path finder must already hold a target box on entry.
  gsl_Expects(newTargetBox != nullptr);

  const auto& vesk = creature.getVesk();
  // A player on no box, or on one the search found unreachable, leaves no target box.
  if(const auto* veskBox = findVeskBox(vesk); veskBox == nullptr || pathFinder.isUnreachable(veskBox))
    newTargetBox = nullptr;

  // A creature not attacking drops a target box outside its valid boxes for the zone, and turns
  // bored if it could still reach the player.
  if(creatureInfo.mood != Mood::Attack && newTargetBox != nullptr
     && !creature.isValidTargetBox(info.zone, *newTargetBox))
  {
    if(info.isReachable())
      creatureInfo.mood = Mood::Bored;
    newTargetBox = nullptr;
  }

  const auto oldMood = creatureInfo.mood;
  // A dead player makes the creature bored without calling decideMood, so no chance is drawn.
  if(vesk.m_state.health <= core::Health{0})
    creatureInfo.mood = Mood::Bored;
  else if(const auto mood = decideMood(info, creatureInfo, creature.m_state.isHit, violent, newTargetBox != nullptr))
    creatureInfo.mood = *mood;

  if(creatureInfo.mood != oldMood)
  {
    // Leaving Attack restarts the random search from the current target box; any mood change
    // clears the chosen box so chooseTarget picks anew.
    if(oldMood == Mood::Attack)
    {
      gsl_Expects(pathFinder.getTargetBox() != nullptr);
      pathFinder.setRandomSearchTarget(gsl_lite::make_not_null(pathFinder.getTargetBox()));
    }
    newTargetBox = nullptr;
  }

  chooseTarget(creature, info, newTargetBox);

  const auto creatureBox = creature.m_state.getCurrentBox();
  // With no target at all the creature heads for its own box.
  if(pathFinder.getTargetBox() == nullptr)
  {
    newTargetBox = creatureBox;
    pathFinder.setRandomSearchTarget(creatureBox);
  }
  if(newTargetBox != nullptr)
    pathFinder.setTargetBox(gsl_lite::make_not_null(newTargetBox));

  // One step of the path finder towards the target box, filling the record's movement target.
  pathFinder.calculateTarget(
    creature.getLevel(), creatureInfo.target, creature.m_state.location.position, creatureBox);
}
} // namespace engine::ai
