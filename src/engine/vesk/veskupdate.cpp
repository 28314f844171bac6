/*
 * Runs the player's per-tick update and the helpers it calls. updateVesk first handles cheats, hot
 * keys, water entry and exit, bubbles and air, then picks the land, underwater or surface update
 * from the water state, which has already been brought up to date. Each of those builds a
 * CollisionInfo, runs the current state's input handler, levels rotations and relaxes the head,
 * then finishTick runs animation, movement, object collisions, the state's collision handler,
 * floor, weapons, triggers and pose in a fixed order. All of them share the ObjectState and
 * VeskMembers reached through VeskControl. The animation-command, interpolation, burning,
 * underwater-current, hit and stumbling helpers work on the same state.
 */
#include "veskupdate.h"

#include "abstractstatehandler.h"
#include "statehandler_underwater.h"
#include "core/logging.h"
#include "engine/collisioninfo.h"
#include "engine/objectmanager.h"
#include "engine/objects/object.h"
#include "engine/objects/objectstate.h"
#include "engine/player.h"
#include "engine/veskstateids.h"
#include "engine/world/animcommands.h"
#include "engine/world/portal.h"
#include "engine/world/room.h"
#include "hid/inputhandler.h"
#include "util/helpers.h"

#include <algorithm>
#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <utility>

namespace engine::vesk
{
namespace
{
constexpr core::Angle Deg45Down{static_cast<int32_t>(0xE0000000u)};
constexpr core::Angle SwandivePitch{static_cast<int32_t>(0xC38F0000u)};
constexpr core::Frame FullAir{1800};

// State ids are stored as animation state numbers; the cast assumes every id fits in 16 bits.
[[nodiscard]] core::AnimStateId toAnimState(VeskStateId id) noexcept
{
  return core::AnimStateId{static_cast<uint16_t>(id)};
}

void setStates(objects::ObjectState& state, VeskStateId current, VeskStateId goal)
{
  state.currentAnimState = toAnimState(current);
  state.goalAnimState = toAnimState(goal);
}

void clearHeadAndTorso(objects::VeskMembers& members)
{
  members.headRotation = {};
  members.torsoRotation = {};
}

// Puts the player into a forward free fall with no vertical speed. Horizontal speed is left as it
// was, so callers set state.speed after this call.
void fallOutOfWater(objects::ObjectState& state, VeskControl& vesk)
{
  vesk.getMembers().underwaterState = objects::UnderwaterState::OnLand;
  vesk.setAnimation(AnimationId::FREE_FALL_FORWARD, std::nullopt);
  setStates(state, VeskStateId::JumpForward, VeskStateId::JumpForward);
  state.fallspeed = core::Speed{0};
  state.falling = true;
}

// Turns a landed or falling player into a diving one: full air, 100 units further down, and no
// falling. A swandive keeps its animation, sets the diving goal, lets the animation commands take
// it there and doubles fallspeed. Any other state switches straight to the underwater animation
// and raises fallspeed by half. Example: fallspeed 80 becomes 160 after a swandive and 120
// otherwise. Splash and sound come only when a water surface is found near.
void enterWater(VeskControl& vesk)
{
  auto& state = vesk.getState();
  auto& members = vesk.getMembers();
  members.air = FullAir;
  members.underwaterState = objects::UnderwaterState::Diving;
  state.falling = false;
  state.location.position.y += core::Length{100};
  vesk.updateFloorHeight(core::Length{0});
  vesk.stopSoundEffect(QX1SoundEffect::VeskScream);

  const auto current = static_cast<VeskStateId>(state.currentAnimState.get());
  if(current == VeskStateId::SwandiveBegin || current == VeskStateId::SwandiveEnd)
  {
    // SwandiveBegin enters at Deg45Down, SwandiveEnd at the steeper SwandivePitch.
    state.rotation.x = current == VeskStateId::SwandiveBegin ? Deg45Down : SwandivePitch;
    state.goalAnimState = toAnimState(VeskStateId::UnderwaterDiving);
    vesk.handleAnimCommands();
    state.fallspeed = state.fallspeed * 2;
  }
  else
  {
    state.rotation.x = Deg45Down;
    vesk.setAnimation(AnimationId::FREE_FALL_TO_UNDERWATER, std::nullopt);
    setStates(state, VeskStateId::UnderwaterDiving, VeskStateId::UnderwaterForward);
    state.fallspeed = state.fallspeed + state.fallspeed / 2;
  }
  clearHeadAndTorso(members);

  if(const auto surface = vesk.findWaterSurfaceHeight(); surface.has_value())
  {
    vesk.playSoundEffect(QX1SoundEffect::VeskFallIntoWater);
    vesk.spawnSplashes(*surface);
  }
}

// Handles a diver whose room is no longer water. When a surface lies within a quarter sector of
// the player, the player becomes a surface swimmer placed 1 unit below it. Otherwise the player
// falls out of the water with no horizontal speed.
void leaveDiving(VeskControl& vesk)
{
  auto& state = vesk.getState();
  auto& members = vesk.getMembers();
  state.fallspeed = core::Speed{0};
  state.rotation.x = core::Angle{0};
  state.rotation.z = core::Angle{0};
  clearHeadAndTorso(members);
  members.handStatus = objects::HandStatus::None;

  const auto surface = vesk.findWaterSurfaceHeight();
  if(surface.has_value() && qs::abs(*surface - state.location.position.y) < core::QuarterSectorSize)
  {
    members.underwaterState = objects::UnderwaterState::Swimming;
    vesk.setAnimation(AnimationId::UNDERWATER_TO_ONWATER, std::nullopt);
    setStates(state, VeskStateId::OnWaterStop, VeskStateId::OnWaterStop);
    state.location.position.y = *surface + core::Length{1};
    // Starts the dive keypress counter at 11, as if Jump had already been held that many ticks.
    members.swimToDiveKeypressDuration = core::Frame{11};
    // Probes the floor 381 units above the player, the same offset the land update uses.
    vesk.updateFloorHeight(core::Length{-381});
    vesk.playSoundEffect(QX1SoundEffect::VeskCatchingAir);
    return;
  }

  // left the water downwards or sideways
  fallOutOfWater(state, vesk);
  state.speed = core::Speed{0};
}

// Makes a surface swimmer whose room is no longer water fall, keeping part of the swim speed.
void leaveSurface(VeskControl& vesk)
{
  auto& state = vesk.getState();
  auto& members = vesk.getMembers();
  // Read before fallOutOfWater zeroes fallspeed; e.g. fallspeed 60 gives a horizontal speed of 15.
  const auto speed = core::Speed{state.fallspeed.get() / 4};
  fallOutOfWater(state, vesk);
  state.speed = speed;
  members.handStatus = objects::HandStatus::None;
  state.rotation.x = core::Angle{0};
  state.rotation.z = core::Angle{0};
  clearHeadAndTorso(members);
}

using world::AnimCommand;
} // namespace

// Applies the commands an animation runs when it ends. Move shifts the player in its own frame.
// Jump sets fallspeed from operand 0, or from a non-zero fallSpeedOverride, which it then clears.
// It also sets speed from operand 1 and starts falling. Sounds and effects are left to
// runAnimationFrameCommands.
void runAnimationEndCommands(VeskControl& vesk, const world::Animation& animation, std::span<const int16_t> table)
{
  auto& state = vesk.getState();
  auto& members = vesk.getMembers();
  world::forEachAnimCommand(animation, table,
    [&](int16_t code, std::span<const int16_t> operands)
    {
      switch(static_cast<AnimCommand>(code))
      {
      case AnimCommand::Move:
        vesk.translateLocal({core::Length{operands[0]}, core::Length{operands[1]}, core::Length{operands[2]}});
        break;
      case AnimCommand::Jump:
        if(members.fallSpeedOverride != core::Speed{0})
        {
          state.fallspeed = members.fallSpeedOverride;
          members.fallSpeedOverride = core::Speed{0};
        }
        else
        {
          state.fallspeed = core::Speed{operands[0]};
        }
        state.speed = core::Speed{operands[1]};
        state.falling = true;
        break;
      case AnimCommand::EmptyHands:
        members.handStatus = objects::HandStatus::None;
        break;
      case AnimCommand::Deactivate:
      case AnimCommand::PlaySound:
      case AnimCommand::PlayEffect:
        break;
      }
    });
}

// Applies only the frame-bound commands, sounds and effects, and only those whose operand 0 equals
// the given frame. A command is therefore heard once when the animation passes its frame.
void runAnimationFrameCommands(
  VeskControl& vesk, const world::Animation& animation, std::span<const int16_t> table, core::Frame frame)
{
  world::forEachAnimCommand(animation, table,
    [&](int16_t code, std::span<const int16_t> operands)
    {
      switch(static_cast<AnimCommand>(code))
      {
      case AnimCommand::PlaySound:
        if(core::Frame{operands[0]} == frame)
          vesk.playSoundEffect(static_cast<QX1SoundEffect>(operands[1]));
        break;
      case AnimCommand::PlayEffect:
        if(core::Frame{operands[0]} == frame)
        {
          BOOST_LOG_TRIVIAL(debug) << "Anim effect: " << operands[1];
          vesk.runEffect(operands[1]);
        }
        break;
      case AnimCommand::Move:
      case AnimCommand::Jump:
      case AnimCommand::EmptyHands:
      case AnimCommand::Deactivate:
        break;
      }
    });
}

namespace
{
constexpr core::Angle Deg1{0x00B60000};
constexpr core::Angle Deg2{0x016C0000};
constexpr core::RotationSpeed TurnDecay{0x016C0000};

// Builds the collision query for a tick from the position before any movement. Callers pass the
// radius and the three limits that suit their medium.
[[nodiscard]] CollisionInfo makeCollisionInfo(
  VeskControl& vesk, core::Length radius, core::Length badNegative, core::Length badPositive, core::Length badCeiling)
{
  CollisionInfo info;
  info.initialPosition = vesk.getState().location.position;
  info.collisionRadius = radius;
  info.badNegativeDistance = badNegative;
  info.badPositiveDistance = badPositive;
  info.badCeilingDistance = badCeiling;
  return info;
}

[[nodiscard]] VeskStateId currentState(VeskControl& vesk)
{
  return static_cast<VeskStateId>(vesk.getState().currentAnimState.get());
}

// Moves the angle toward 0 by the step, or to 0 once within it; negativeFrom: below this it grows.
void levelOut(core::Angle& a, core::Angle step, core::Angle negativeFrom)
{
  if(a < negativeFrom)
    a += step;
  else if(a > step)
    a -= step;
  else
    a = core::Angle{0};
}

// Steps 5 to 13 of the per-state updates; the movement of step 6 between the animation and the collisions.
template <typename FMove> void finishTick(VeskControl& vesk, CollisionInfo& info, core::Length floorOffset, FMove move)
{
  // Animation first, so the movement and collision steps see the position and state the animation
  // left.
  vesk.handleAnimCommands();
  move();
  vesk.handleObjectCollisions(info);
  // The collision handler is looked up after the animation step, so it belongs to the state the
  // animation reached, which may differ from the one whose input ran.
  AbstractStateHandler::runCollision(currentState(vesk), vesk, info);
  vesk.updateFloorHeight(floorOffset);
  vesk.updateWeapons();
  // Triggers use the floor data the collision step left in info.mid.
  vesk.handleCommandSequence(info.mid.floor.trigger, false);
  vesk.updateSkeletonPose();
  vesk.snapTransform();
}
} // namespace

// Water state is updated before air and before the branch is chosen. A player who left or entered
// the water this tick therefore already runs the update of the new medium.
void updateVesk(VeskControl& vesk)
{
  vesk.updateCheatSequence();
  applyHotKeys(vesk);
  updateWaterState(vesk);
  vesk.emitBubbles();
  updateAir(vesk);
  switch(vesk.getMembers().underwaterState)
  {
  case objects::UnderwaterState::OnLand:
    updateOnLand(vesk);
    break;
  case objects::UnderwaterState::Diving:
    updateUnderwater(vesk);
    break;
  case objects::UnderwaterState::Swimming:
    updateOnWater(vesk);
    break;
  }
}

// Land update with a 100-unit radius, where objects may push the player and cause hit reactions.
void updateOnLand(VeskControl& vesk)
{
  auto info = makeCollisionInfo(vesk, core::Length{100}, core::Length{0}, core::Length{0}, core::Length{0});
  info.addPolicy(CollisionInfo::PolicyFlags::EnableObjectPush);
  info.addPolicy(CollisionInfo::PolicyFlags::EnableHitReaction);
  AbstractStateHandler::runInput(currentState(vesk), vesk, info);

  auto& state = vesk.getState();
  auto& members = vesk.getMembers();
  if(vesk.getCameraMode() != CameraMode::FreeLook)
  {
    // In free look the Stop handler steers the head itself, so it is left alone. Otherwise the
    // head eases back and the torso follows it.
    relaxHeadRotation(members);
    members.torsoRotation = members.headRotation;
  }
  levelOut(state.rotation.z, Deg1, -Deg1);

  // The turn speed decays toward 0 by TurnDecay each tick and is then added to the heading.
  // Example: 3×TurnDecay becomes 2×TurnDecay before it turns the player. Anything within TurnDecay
  // of zero stops at once.
  if(members.yRotationSpeed > TurnDecay)
    members.yRotationSpeed -= TurnDecay;
  else if(members.yRotationSpeed < -TurnDecay)
    members.yRotationSpeed += TurnDecay;
  else
    members.yRotationSpeed = core::RotationSpeed{0};
  state.rotation.y += members.yRotationSpeed * core::Frame{1};

  finishTick(vesk, info, core::Length{-381}, [] {});
}

// Underwater update: a 300-unit radius, and pitch and roll are clamped after the input handler. A
// pending current pulls the player before the move. The torso halves toward straight each tick.
void updateUnderwater(VeskControl& vesk)
{
  auto info = makeCollisionInfo(vesk, core::Length{300}, core::Length{-400}, AnyDrop, core::Length{400});
  AbstractStateHandler::runInput(currentState(vesk), vesk, info);

  auto& state = vesk.getState();
  auto& members = vesk.getMembers();
  levelOut(state.rotation.z, Deg2, -Deg2);
  state.rotation.x =
    std::clamp(state.rotation.x, core::Angle{static_cast<int32_t>(0xB8E40000u)}, core::Angle{0x471C0000});
  state.rotation.z =
    std::clamp(state.rotation.z, core::Angle{static_cast<int32_t>(0xF05C0000u)}, core::Angle{0x0FA40000});
  if(members.underwaterCurrentStrength != core::Length{0})
    applyUnderwaterCurrent(vesk, info);
  relaxHeadRotation(members);
  members.torsoRotation.x = members.torsoRotation.x / 2;
  members.torsoRotation.y = members.torsoRotation.y / 2;

  finishTick(vesk, info, core::Length{0},
    [&]()
    {
      // A quarter of fallspeed is the swim distance. It is split by pitch into a horizontal part
      // along the heading and a vertical part. Example: fallspeed 200 gives 50 units, all
      // horizontal at zero pitch.
      const auto d = core::Length{state.fallspeed.get() / 4};
      const auto a = util::cos(d, state.rotation.x);
      state.location.position.x += util::sin(a, state.rotation.y);
      state.location.position.y -= util::sin(d, state.rotation.x);
      state.location.position.z += util::cos(a, state.rotation.y);
    });
}

// Surface update: the camera pitch is set before the input handler runs each tick. The head
// relaxes unless in free look, and the move follows movementAngle rather than the body's heading.
void updateOnWater(VeskControl& vesk)
{
  auto info = makeCollisionInfo(vesk, core::Length{100}, core::Length{-100}, AnyDrop, core::Length{100});
  vesk.setCameraRotationAroundVeskX(core::Angle{static_cast<int32_t>(0xF05C0000u)});
  AbstractStateHandler::runInput(currentState(vesk), vesk, info);

  auto& state = vesk.getState();
  auto& members = vesk.getMembers();
  // With negativeFrom 0, any negative roll grows by Deg2. Positive roll shrinks, reaching 0 once
  // within Deg2.
  levelOut(state.rotation.z, Deg2, core::Angle{0});
  if(vesk.getCameraMode() != CameraMode::FreeLook)
  {
    relaxHeadRotation(members);
    members.torsoRotation.x = core::Angle{0};
    members.torsoRotation.y = members.torsoRotation.y / 2;
  }
  if(members.underwaterCurrentStrength != core::Length{0})
    applyUnderwaterCurrent(vesk, info);

  finishTick(vesk, info, core::Length{100},
    [&]()
    {
      state.location.position +=
        util::yawVector(core::Length{state.fallspeed.get() / 4}, members.movementAngle, core::Length{0});
    });
}

// Sets the interpolation target to where next tick's movement would put the player, using the same
// per-medium formulas as the updates. On land it adds speed along movementAngle, adds fallspeed to
// y while falling, and adds the pending turn to the heading.
void prepareInterpolation(objects::ObjectState& state, const objects::VeskMembers& members)
{
  state.interpolationPosition = state.location.position;
  state.interpolationRotation = state.rotation;
  switch(members.underwaterState)
  {
  case objects::UnderwaterState::Diving:
  {
    const auto d = core::Length{state.fallspeed.get() / 4};
    const auto a = util::cos(d, state.rotation.x);
    state.interpolationPosition.x += util::sin(a, state.rotation.y);
    state.interpolationPosition.y -= util::sin(d, state.rotation.x);
    state.interpolationPosition.z += util::cos(a, state.rotation.y);
    break;
  }
  case objects::UnderwaterState::Swimming:
    state.interpolationPosition +=
      util::yawVector(core::Length{state.fallspeed.get() / 4}, members.movementAngle, core::Length{0});
    break;
  case objects::UnderwaterState::OnLand:
    if(state.speed != core::Speed{0})
      state.interpolationPosition +=
        util::yawVector(core::Length{state.speed.get()}, members.movementAngle, core::Length{0});
    if(state.falling && state.fallspeed != core::Speed{0})
      state.interpolationPosition.y += core::Length{state.fallspeed.get()};
    state.interpolationRotation.y += members.yRotationSpeed * core::Frame{1};
    break;
  }
}

// Kills a living player whose stored floor equals the floor found from a probe at y 32000 in the
// same sector. It sets instant death, marks the hit and attaches flames. A dead player is left
// unchanged.
void burnIfAlive(VeskControl& vesk)
{
  auto& state = vesk.getState();
  if(state.health <= core::Health{0})
    return;
  auto location = state.location;
  const auto sector = location.resolveSector();
  auto deep = location.position;
  deep.y = core::Length{32000};
  if(state.floor != vesk.getCollisionWorld().getFloorHeight(sector, deep).height)
    return;
  state.health = objects::ObjectState::InstantDeath;
  state.isHit = true;
  vesk.spawnFlames();
}

// Clears last tick's hit, then lets every collidable, non-invisible object near enough collide
// with the player. Objects count only in the player's room or a room one portal away, and within a
// 4096-unit cube, not sphere. A dead player skips the objects. Stumbling runs afterwards, and
// hitFrame resets when no hit was registered, so it counts consecutive hit ticks.
void handleObjectCollisions(VeskControl& vesk, const ObjectManager& objectManager, CollisionInfo& collisionInfo)
{
  auto& state = vesk.getState();
  auto& members = vesk.getMembers();
  state.isHit = false;
  members.hitDirection.reset();
  if(state.health <= core::Health{0})
    return;

  const auto& room = *state.location.room;
  const auto isNearRoom = [&room](const world::Room* other)
  {
    return other == &room || std::any_of(room.portals.begin(), room.portals.end(),
                               [other](const world::Portal& portal) { return portal.adjoiningRoom.get() == other; });
  };
  constexpr core::Length Reach{4096};
  const auto& position = state.location.position;
  const auto collide = [&](objects::Object& object)
  {
    const auto& other = object.m_state;
    if(!other.collidable || other.triggerState == objects::TriggerState::Invisible ||
       !isNearRoom(other.location.room.get()))
      return;
    const auto d = other.location.position - position;
    if(qs::abs(d.x) < Reach && qs::abs(d.y) < Reach && qs::abs(d.z) < Reach)
      object.collide(collisionInfo);
  };
  // by index: an object registered by a collision joins the end of the array (as it would the end of the id
  // tree) and is met as well
  for(std::size_t i = 0; i < objectManager.getObjectsInIdOrder().size(); ++i)
    collide(*objectManager.getObjectsInIdOrder()[i]);
  for(const auto& object : objectManager.getDynamicObjects())
    collide(*object);

  if(members.explosionStumblingDuration != core::Frame{0})
    updateExplosionStumbling(vesk);
  if(!members.hitDirection.has_value())
    members.hitFrame = core::Frame{0};
}

// Pulls the player toward the current's target by at most underwaterCurrentStrength per axis, then
// clears the strength. Example: strength 20 and a target 50 away moves 20, while a target 5 away
// is reached. The player is then probed as a swimmer and turned or stopped by the kind of
// collision found. Without a target nothing happens and the strength stays.
void applyUnderwaterCurrent(VeskControl& vesk, CollisionInfo& collisionInfo)
{
  const auto target = vesk.findUnderwaterCurrentTarget();
  if(!target.has_value())
    return;

  auto& state = vesk.getState();
  auto& members = vesk.getMembers();
  auto& position = state.location.position;
  const auto s = members.underwaterCurrentStrength;
  const auto pull = [s](core::Length& c, core::Length to)
  {
    c += std::clamp(to - c, -s, s);
  };
  pull(position.x, target->x);
  pull(position.y, target->y);
  pull(position.z, target->z);
  members.underwaterCurrentStrength = core::Length{0};

  // The facing angle is the direction actually moved this tick, so the probe tests the path of the
  // pull.
  collisionInfo.facingAngle =
    core::angleFromAtan(position.x - collisionInfo.initialPosition.x, position.z - collisionInfo.initialPosition.z);
  probeSwimmer(collisionInfo, position, vesk.getCollisionWorld());

  constexpr core::Angle Deg35{0x18E30000};
  constexpr core::Angle Deg5{0x038E0000};
  auto& rotation = state.rotation;
  switch(collisionInfo.collisionType)
  {
  case CollisionInfo::CollisionType::Front:
    if(rotation.x > Deg35)
      rotation.x += Deg2;
    else if(rotation.x < -Deg35)
      rotation.x -= Deg2;
    break;
  case CollisionInfo::CollisionType::Left:
    rotation.y += Deg5;
    break;
  case CollisionInfo::CollisionType::Right:
    rotation.y -= Deg5;
    break;
  case CollisionInfo::CollisionType::Top:
    rotation.x -= Deg2;
    break;
  case CollisionInfo::CollisionType::TopFront:
    state.fallspeed = core::Speed{0};
    break;
  case CollisionInfo::CollisionType::None:
  case CollisionInfo::CollisionType::Clamp:
    break;
  }

  // A negative floor height means the floor is above the player: lift the player by it and pitch
  // up.
  if(collisionInfo.mid.floor.height < core::Length{0})
  {
    position.y += collisionInfo.mid.floor.height;
    rotation.x += Deg2;
  }
  position += collisionInfo.shift;
  collisionInfo.shift = {};
  // The next collision step starts from the corrected position.
  collisionInfo.initialPosition = position;
}

// Uses at most one hot key per tick: the first debounced action in table order ends the loop, even
// when the item could not be used. A medipack counter in the player record rises only when useItem
// succeeds.
void applyHotKeys(VeskControl& vesk)
{
  static constexpr std::pair<hid::Action, QX1ItemId> hotKeys[] = {
    {hid::Action::DrawPistols, QX1ItemId::Pistols},
    {hid::Action::DrawShotgun, QX1ItemId::Shotgun},
    {hid::Action::DrawUzis, QX1ItemId::Uzis},
    {hid::Action::DrawMagnums, QX1ItemId::Magnums},
    {hid::Action::ConsumeSmallMedipack, QX1ItemId::SmallMedipack},
    {hid::Action::ConsumeLargeMedipack, QX1ItemId::LargeMedipack},
  };
  const auto& input = vesk.getInputHandler();
  for(const auto& [action, item] : hotKeys)
  {
    if(!input.hasDebouncedAction(action))
      continue;
    if(vesk.useItem(item))
    {
      if(item == QX1ItemId::SmallMedipack)
        ++vesk.getPlayerRecord().smallMedipacks;
      else if(item == QX1ItemId::LargeMedipack)
        ++vesk.getPlayerRecord().largeMedipacks;
    }
    return;
  }
}

// Switches medium only on a change: land to diving on entering a water room, and diving or surface
// swimming to falling or surfacing on leaving one.
void updateWaterState(VeskControl& vesk)
{
  const bool water = vesk.isInWaterRoom();
  switch(vesk.getMembers().underwaterState)
  {
  case objects::UnderwaterState::OnLand:
    if(water)
      enterWater(vesk);
    break;
  case objects::UnderwaterState::Diving:
    if(!water)
      leaveDiving(vesk);
    break;
  case objects::UnderwaterState::Swimming:
    if(!water)
      leaveSurface(vesk);
    break;
  }
}

// Land refills air at once. A living diver loses 1 per tick, and below 0 stays at -1 while losing
// 5 health per tick; e.g. air 0 becomes -1 with 5 damage. A living surface swimmer regains 10 per
// tick up to FullAir.
void updateAir(VeskControl& vesk)
{
  auto& state = vesk.getState();
  auto& members = vesk.getMembers();
  switch(members.underwaterState)
  {
  case objects::UnderwaterState::OnLand:
    members.air = FullAir;
    break;
  case objects::UnderwaterState::Diving:
    if(state.health > core::Health{0})
    {
      members.air -= core::Frame{1};
      if(members.air < core::Frame{0})
      {
        members.air = core::Frame{-1};
        state.health -= core::Health{5};
      }
    }
    break;
  case objects::UnderwaterState::Swimming:
    if(state.health > core::Health{0})
      members.air = std::min(members.air + core::Frame{10}, FullAir);
    break;
  }
}

// Each tick removes an eighth of head pitch and yaw while they exceed 0x7FFFF in size, then zeroes
// them. Example: 0x800000 becomes 0x700000.
void relaxHeadRotation(objects::VeskMembers& members)
{
  const auto relax = [](core::Angle& a)
  {
    const auto v = a.get();
    if(v == INT32_MIN || v > 0x7FFFF || v < -0x7FFFF)
      a = core::Angle{v - v / 8};
    else
      a = core::Angle{0};
  };
  relax(members.headRotation.x);
  relax(members.headRotation.y);
}

// Records which side a hit came from and advances the hit reaction. The sound plays only on the
// first hit frame, and hitFrame stops at 34.
void registerHit(VeskControl& vesk, core::Angle relative)
{
  auto& members = vesk.getMembers();
  // quarter turns starting at -45 degrees: ahead, right of it, behind, left of it
  static constexpr core::Axis sides[] = {core::Axis::NegZ, core::Axis::NegX, core::Axis::PosZ, core::Axis::PosX};
  // The offset moves the -45 degree boundary to zero, so the top two bits pick the quarter; a
  // relative angle of 0 gives quarter 0, NegZ.
  const auto quarter = static_cast<uint32_t>((relative + core::Angle{0x20000000}).get()) >> 30u;
  members.hitDirection = sides[quarter];
  if(members.hitFrame == core::Frame{0})
    vesk.playSoundEffect(QX1SoundEffect::VeskOof);
  members.hitFrame = std::min(members.hitFrame + core::Frame{1}, core::Frame{34});
}

// Registers a hit from the explosion's direction while its position is known, then counts the
// duration down. The position is dropped once the duration reaches 0, and after loading only the
// countdown runs.
void updateExplosionStumbling(VeskControl& vesk)
{
  auto& members = vesk.getMembers();
  if(members.explosionPosition.has_value())
  {
    const auto& state = vesk.getState();
    const auto& position = state.location.position;
    const auto source = *members.explosionPosition;
    // Relative angle is the heading minus the direction toward the explosion.
    registerHit(vesk, state.rotation.y - core::angleFromAtan(source.x - position.x, source.z - position.z));
  }
  members.explosionStumblingDuration -= core::Frame{1};
  if(members.explosionStumblingDuration <= core::Frame{0})
    members.explosionPosition.reset();
}
} // namespace engine::vesk
