/*
 * Implements the shared part of the player's state handlers: accessors that forward to the player
 * object's state and members, and transitions used by several states. A probe function fills a
 * CollisionInfo with limits, a facing angle and policy flags and probes the collision world at the
 * player's position. The transitions then read its collision type, shift and floor and ceiling
 * distances and write position, speeds, rotation and animation states back into the player object.
 * The handler itself keeps only the player and its id, so a probe must run before any function
 * that reads the CollisionInfo.
 */
#include "abstractstatehandler.h"

#include "core/boundingbox.h"
#include "engine/world/location.h"
#include "util/helpers.h"

#include <cmath>
#include <cstdlib>

namespace engine::vesk
{
namespace
{
using CollisionType = CollisionInfo::CollisionType;
using objects::HandStatus;

constexpr core::RotationSpeed YRotationStep{0x1999999};
constexpr core::Angle Deg5{0x38E0000};
constexpr core::Angle Deg30{0x15550000};
constexpr core::Angle Deg35{0x18E30000};
constexpr core::Angle Deg90{0x40000000};
// 0x80000000 does not fit in int32_t, so the unsigned literal is converted to the most negative
// value; on the wrapping angle scale it stands for both +180 and -180 degrees.
constexpr core::Angle Deg180{static_cast<int32_t>(0x80000000u)};

// The player's state ids are used unchanged as animation state numbers, narrowed to 16 bits;
// getCurrentAnimState and getGoalAnimState convert back.
[[nodiscard]] core::AnimStateId toAnimState(VeskStateId id) noexcept
{
  return core::AnimStateId{static_cast<uint16_t>(id)};
}

// Example: front-left floor -512 and front-right floor -540 differ by 28, under 60, so the edge
// counts as level; at a difference of 60 or more it does not.
[[nodiscard]] bool isLevelEdge(const CollisionInfo& info)
{
  return qs::abs(info.frontLeft.floor.height - info.frontRight.floor.height) < core::Length{60};
}

// Moves the position along the axis by the distance.
void moveAlongAxis(core::GenericVec<core::Length>& position, core::Axis axis, core::Length distance)
{
  // Only the component of the axis changes; y is never touched.
  switch(axis)
  {
  case core::Axis::PosZ:
    position.z += distance;
    break;
  case core::Axis::PosX:
    position.x += distance;
    break;
  case core::Axis::NegZ:
    position.z -= distance;
    break;
  case core::Axis::NegX:
    position.x -= distance;
    break;
  }
}

[[nodiscard]] bool isZAxis(core::Axis axis) noexcept
{
  return axis == core::Axis::PosZ || axis == core::Axis::NegZ;
}
} // namespace

VeskStateId AbstractStateHandler::getCurrentAnimState() const
{
  return static_cast<VeskStateId>(state().currentAnimState.get());
}

void AbstractStateHandler::setCurrentAnimState(VeskStateId id)
{
  state().currentAnimState = toAnimState(id);
}

VeskStateId AbstractStateHandler::getGoalAnimState() const
{
  return static_cast<VeskStateId>(state().goalAnimState.get());
}

void AbstractStateHandler::setGoalAnimState(VeskStateId id)
{
  state().goalAnimState = toAnimState(id);
}

void AbstractStateHandler::setAnimation(AnimationId animation, const std::optional<core::Frame>& firstFrame)
{
  m_vesk.setAnimation(animation, firstFrame);
  m_vesk.updateSkeletonPose();
}

void AbstractStateHandler::handleAnimCommands()
{
  m_vesk.handleAnimCommands();
}

core::Angle AbstractStateHandler::getMovementAngle() const
{
  return members().movementAngle;
}

void AbstractStateHandler::setMovementAngle(core::Angle angle)
{
  members().movementAngle = angle;
}

HandStatus AbstractStateHandler::getHandStatus() const
{
  return members().handStatus;
}

void AbstractStateHandler::setHandStatus(HandStatus status)
{
  members().handStatus = status;
}

void AbstractStateHandler::setUnderwaterState(objects::UnderwaterState underwaterState)
{
  members().underwaterState = underwaterState;
}

void AbstractStateHandler::setAir(core::Frame air)
{
  members().air = air;
}

core::RotationSpeed AbstractStateHandler::getYRotationSpeed() const
{
  return members().yRotationSpeed;
}

void AbstractStateHandler::setYRotationSpeed(core::RotationSpeed speed)
{
  members().yRotationSpeed = speed;
}

void AbstractStateHandler::subYRotationSpeed(core::RotationSpeed limit)
{
  // Moves one step toward the limit. When the speed is already below the limit, for instance after
  // switching from RunTurnLimit to WalkTurnLimit, the result jumps straight to the limit.
  members().yRotationSpeed = std::max(members().yRotationSpeed - YRotationStep, limit);
}

void AbstractStateHandler::addYRotationSpeed(core::RotationSpeed limit)
{
  // Mirror of subYRotationSpeed: a speed already above the limit drops to it at once.
  members().yRotationSpeed = std::min(members().yRotationSpeed + YRotationStep, limit);
}

void AbstractStateHandler::setFallSpeedOverride(core::Speed speed)
{
  members().fallSpeedOverride = speed;
}

void AbstractStateHandler::dampenSpeed(float factor)
{
  auto& speed = state().speed;
  // The subtracted amount is truncated toward zero. Example: speed 100 and factor 0.25 give 75;
  // speed 3 and factor 0.25 subtract trunc(0.75) = 0, so small speeds never reach zero through
  // this call alone.
  speed -= core::Speed{static_cast<int32_t>(static_cast<float>(speed.get()) * factor)};
}

core::Angle AbstractStateHandler::getCurrentSlideAngle() const
{
  return members().currentSlideAngle;
}

void AbstractStateHandler::setCurrentSlideAngle(core::Angle angle)
{
  members().currentSlideAngle = angle;
}

void AbstractStateHandler::placeOnFloor(const CollisionInfo& collisionInfo)
{
  // The mid floor distance is measured from the player's y, so adding it sets the feet on the
  // floor; it is only valid until y changes again.
  state().location.position.y += collisionInfo.mid.floor.height;
}

void AbstractStateHandler::probe(CollisionInfo& collisionInfo, core::Angle facingAngle, core::Length badNegative,
  core::Length badPositive, core::Length badCeiling, std::initializer_list<CollisionInfo::PolicyFlags> flags,
  core::Length height)
{
  // Flags are only added here, none are removed, so policies set earlier on the same CollisionInfo
  // stay on; restrictPolicies is what drops bits.
  collisionInfo.facingAngle = facingAngle;
  collisionInfo.badNegativeDistance = badNegative;
  collisionInfo.badPositiveDistance = badPositive;
  collisionInfo.badCeilingDistance = badCeiling;
  for(const auto flag : flags)
    collisionInfo.addPolicy(flag);
  collisionInfo.probeHeights(state().location.position, m_vesk.getCollisionWorld(), height);
}

void AbstractStateHandler::probeAirborne(CollisionInfo& collisionInfo, core::Angle facingAngle, core::Length height)
{
  // The airborne probe adds no policy flags, so slopes and lava are not turned into walls or pits
  // in the air.
  probe(collisionInfo, facingAngle, core::Length{-384}, AnyDrop, core::Length{192}, {}, height);
  setMovementAngle(facingAngle);
}

void AbstractStateHandler::checkFastFall(VeskStateId fastFall)
{
  // Strictly above 131: a fall speed of exactly 131 keeps the current goal. A positive fall speed
  // is downward.
  if(state().fallspeed > core::Speed{131})
    setGoalAnimState(fastFall);
}

void AbstractStateHandler::probeGround(CollisionInfo& collisionInfo, core::Angle facingAngle, core::Length badPositive,
  GroundFlags flags, bool clearsFall, core::Length badNegative)
{
  using PolicyFlags = CollisionInfo::PolicyFlags;
  // Ground states that pass clearsFall lose their fall speed and falling flag on every probe,
  // whatever the probe finds.
  if(clearsFall)
  {
    state().fallspeed = core::Speed{0};
    state().falling = false;
  }
  // Each case adds one flag to the previous one; the ceiling limit is always 0.
  switch(flags)
  {
  case GroundFlags::Walls:
    probe(collisionInfo, facingAngle, badNegative, badPositive, core::Length{0}, {PolicyFlags::SlopesAreWalls});
    break;
  case GroundFlags::WallsAndPits:
    probe(collisionInfo, facingAngle, badNegative, badPositive, core::Length{0},
      {PolicyFlags::SlopesAreWalls, PolicyFlags::SlopesArePits});
    break;
  case GroundFlags::WallsPitsAndLava:
    probe(collisionInfo, facingAngle, badNegative, badPositive, core::Length{0},
      {PolicyFlags::SlopesAreWalls, PolicyFlags::SlopesArePits, PolicyFlags::LavaIsPit});
    break;
  }
  setMovementAngle(facingAngle);
}

void AbstractStateHandler::plainProbe(CollisionInfo& collisionInfo)
{
  // Uses the heading as the facing angle and leaves the fall state untouched.
  probeGround(collisionInfo, state().rotation.y, core::Length{384}, GroundFlags::WallsAndPits, false);
}

void AbstractStateHandler::restrictPolicies(CollisionInfo& collisionInfo) noexcept
{
  using PolicyFlags = CollisionInfo::PolicyFlags;
  // A bitwise AND with the three floor bits clears every other policy bit, including those added
  // by earlier probes.
  collisionInfo.policyFlags &= static_cast<uint8_t>(static_cast<uint8_t>(PolicyFlags::SlopesAreWalls) |
                                                    static_cast<uint8_t>(PolicyFlags::SlopesArePits) |
                                                    static_cast<uint8_t>(PolicyFlags::LavaIsPit));
}

void AbstractStateHandler::turnByInput(core::RotationSpeed limit)
{
  // Left passes -limit as the lower bound and right +limit as the upper bound; Null leaves the
  // turn speed as it is, so any slowing down is up to the caller.
  switch(input().xMovement.current)
  {
  case hid::AxisMovement::Negative:
    subYRotationSpeed(-limit);
    break;
  case hid::AxisMovement::Positive:
    addYRotationSpeed(limit);
    break;
  case hid::AxisMovement::Null:
    break;
  }
}

void AbstractStateHandler::startRoll()
{
  // The current state is set directly instead of waiting for a transition, so the roll is under
  // way on this very tick.
  setAnimation(AnimationId::ROLL_BEGIN, m_vesk.getFirstFrame(AnimationId::ROLL_BEGIN) + core::Frame{2});
  setGoalAnimState(VeskStateId::Stop);
  setCurrentAnimState(VeskStateId::RollForward);
}

void AbstractStateHandler::startFall(bool forward)
{
  setAnimation(forward ? AnimationId::FREE_FALL_FORWARD : AnimationId::FREE_FALL_BACK);
  const auto fallState = forward ? VeskStateId::JumpForward : VeskStateId::FallBackward;
  setGoalAnimState(fallState);
  setCurrentAnimState(fallState);
  // A fall always starts from zero vertical speed, whatever the player had before.
  state().fallspeed = core::Speed{0};
  state().falling = true;
}

void AbstractStateHandler::applyShift(CollisionInfo& collisionInfo)
{
  state().location.position += collisionInfo.shift;
  // Zeroing the shift makes a second applyShift on the same probe result a no-op;
  // commonSlideCollision relies on this when both checkWallCollision and tryStartSlide apply it.
  collisionInfo.shift = {};
}

bool AbstractStateHandler::checkWallCollision(CollisionInfo& collisionInfo)
{
  // None, Top and Clamp do not apply the shift; it stays in the CollisionInfo for the caller. Left
  // turns the heading by +Deg5 and Right by -Deg5.
  switch(collisionInfo.collisionType)
  {
  case CollisionType::Front:
  case CollisionType::TopFront:
    applyShift(collisionInfo);
    setGoalAnimState(VeskStateId::Stop);
    state().falling = false;
    state().speed = core::Speed{0};
    return true;
  case CollisionType::Left:
    applyShift(collisionInfo);
    state().rotation.y += Deg5;
    return false;
  case CollisionType::Right:
    applyShift(collisionInfo);
    state().rotation.y -= Deg5;
    return false;
  case CollisionType::None:
  case CollisionType::Top:
  case CollisionType::Clamp:
    return false;
  }
  return false;
}

bool AbstractStateHandler::stopIfCeilingBlocked(const CollisionInfo& collisionInfo)
{
  // Restores initialPosition and thereby undoes this tick's movement; the shift is neither applied
  // nor cleared.
  if(collisionInfo.collisionType != CollisionType::Top && collisionInfo.collisionType != CollisionType::Clamp)
    return false;
  state().location.position = collisionInfo.initialPosition;
  setAnimation(AnimationId::STAY_SOLID);
  setGoalAnimState(VeskStateId::Stop);
  setCurrentAnimState(VeskStateId::Stop);
  state().speed = core::Speed{0};
  state().fallspeed = core::Speed{0};
  state().falling = false;
  return true;
}

bool AbstractStateHandler::tryClimb(CollisionInfo& collisionInfo)
{
  // All four must hold: a head-on wall, Action held, free hands and a level edge.
  if(collisionInfo.collisionType != CollisionType::Front || !hasAction(hid::Action::Action) ||
     getHandStatus() != HandStatus::None || !isLevelEdge(collisionInfo))
    return false;
  // axisFromAngle gives no axis when the heading is not within Deg30 of one; then nothing changes.
  const auto axis = core::axisFromAngle(state().rotation.y, Deg30);
  if(!axis.has_value())
    return false;

  // f is the front floor relative to the feet; negative values lie above them, as the slide code's
  // fall on a mid floor above 200 shows.
  const auto f = collisionInfo.front.floor.height;
  // Each of the three front probes must have a floor value at least its ceiling value; only the
  // two step climbs check this, not the jump up.
  const auto ceilingsClear = [&]()
  {
    return collisionInfo.front.floor.height >= collisionInfo.front.ceiling.height &&
           collisionInfo.frontLeft.floor.height >= collisionInfo.frontLeft.ceiling.height &&
           collisionInfo.frontRight.floor.height >= collisionInfo.frontRight.ceiling.height;
  };
  auto& position = state().location.position;
  // onto a step of two or three clicks; the rise puts the feet at the animation's start height
  const auto climb = [&](AnimationId animation, core::Length rise)
  {
    if(!ceilingsClear())
      return false;
    setAnimation(animation);
    setGoalAnimState(VeskStateId::Stop);
    setCurrentAnimState(VeskStateId::Climbing);
    // Example: f = -640 with rise 512 moves y by -128, f = -384 moves it by +128; with rise 768, f
    // = -896 moves it by -128.
    position.y += f + rise;
    setHandStatus(HandStatus::Grabbing);
    return true;
  };
  // The three ranges join without gaps from -1920 to -384; lower steps and higher walls give no
  // climb.
  if(f >= core::Length{-640} && f <= core::Length{-384})
  {
    if(!climb(AnimationId::CLIMB_2CLICK, core::Length{512}))
      return false;
  }
  else if(f >= core::Length{-896} && f <= core::Length{-641})
  {
    if(!climb(AnimationId::CLIMB_3CLICK, core::Length{768}))
      return false;
  }
  else if(f >= core::Length{-1920} && f <= core::Length{-897})
  {
    setAnimation(AnimationId::STAY_SOLID);
    setGoalAnimState(VeskStateId::JumpUp);
    setCurrentAnimState(VeskStateId::Stop);
    // The argument is always positive here because f <= -897 < -800. Example: f = -1000 gives
    // sqrt(12 * 200) ≈ 48.99, truncated to 48, so the override is -51; f = -897 gives sqrt(1164) ≈
    // 34.1 and an override of -37.
    const auto root = std::sqrt(static_cast<double>(12 * (-800 - f.get())));
    setFallSpeedOverride(core::Speed{-3 - static_cast<int32_t>(root)});
    handleAnimCommands();
  }
  else
  {
    return false;
  }

  // Reached only when a climb or jump up started: the heading snaps exactly onto the axis, and the
  // shift is applied after the y change.
  state().rotation.y = core::axisToAngle(*axis);
  applyShift(collisionInfo);
  return true;
}

bool AbstractStateHandler::tryStartSlide(CollisionInfo& collisionInfo)
{
  // Both slants between -2 and 2 count as flat, so no slide.
  const auto sx = static_cast<int>(collisionInfo.floorSlantX);
  const auto sz = static_cast<int>(collisionInfo.floorSlantZ);
  if(std::abs(sx) <= 2 && std::abs(sz) <= 2)
    return false;

  core::Angle angle{0};
  if(sx < -2)
    angle = Deg90;
  else if(sx > 2)
    angle = -Deg90;
  // A z slant wins only when it is steeper than the x slant and beyond 2. Examples: sx = -3, sz =
  // 1 gives Deg90; sx = 1, sz = 4 gives Deg180; sx = -5, sz = 4 keeps Deg90.
  const auto m = std::max(std::abs(sx), 2);
  if(sz > m)
    angle = Deg180;
  else if(sz < -m)
    angle = core::Angle{0};

  // The shift is applied even when the slide goes on unchanged.
  applyShift(collisionInfo);

  // |a - rotation y| on the wrapped difference; -180 degrees has no positive counterpart in 32 bits
  const auto diff = std::abs(static_cast<int64_t>((angle - state().rotation.y).get()));
  // Example: slide angle Deg90 with heading 0 gives a difference of exactly Deg90, which is not
  // above it, so the player slides forward; only more than 90 degrees means facing away.
  const bool facingAway = diff > Deg90.get();
  const auto slideState = facingAway ? VeskStateId::SlideBackward : VeskStateId::SlideForward;
  // Already sliding the same way at the same angle: the running animation is left alone, yet the
  // result is still true.
  if(getCurrentAnimState() == slideState && getCurrentSlideAngle() == angle)
    return true;

  setAnimation(facingAway ? AnimationId::START_SLIDE_BACKWARD : AnimationId::SLIDE_FORWARD);
  setGoalAnimState(slideState);
  setCurrentAnimState(slideState);
  setMovementAngle(angle);
  setCurrentSlideAngle(angle);
  // A backward slide turns the heading away from the slope: angle + 180.
  state().rotation.y = facingAway ? angle + Deg180 : angle;
  return true;
}

bool AbstractStateHandler::applyLandingDamage()
{
  auto location = state().location;
  const auto sector = location.resolveSector();
  auto probePosition = location.position;
  // The floor is looked up from VeskHeight above the feet, since negative y is up.
  probePosition.y -= VeskHeight;
  const auto floor = m_vesk.getCollisionWorld().getFloorHeight(sector, probePosition);
  // The floor is stored and its triggers run on every landing, including those without damage.
  state().floor = floor.height;
  m_vesk.handleCommandSequence(floor.trigger, false);

  // Example: fall speed 150 gives d = 10 and a loss of 100000 / 196 = 510 in integer division; d =
  // 14 costs 1000. From fall speed 155 on, d > 14 kills at once. For d <= 0 the result is false
  // even if health is already zero.
  const auto d = state().fallspeed.get() - 140;
  if(d <= 0)
    return false;
  if(d > 14)
    state().health = objects::ObjectState::InstantDeath;
  else
    state().health -= core::Health{d * d * 1000 / 196};
  return state().health <= core::Health{0};
}

void AbstractStateHandler::reactToJumpCollision(CollisionInfo& collisionInfo)
{
  reactToAirborneCollision(collisionInfo, true);
}

void AbstractStateHandler::reactToFallCollision(CollisionInfo& collisionInfo)
{
  reactToAirborneCollision(collisionInfo, false);
}

void AbstractStateHandler::reactToAirborneCollision(CollisionInfo& collisionInfo, bool jumping)
{
  applyShift(collisionInfo);
  auto& s = state();
  switch(collisionInfo.collisionType)
  {
  case CollisionType::Front:
  case CollisionType::TopFront:
    if(!jumping)
      break;
    // Only jumps smash into a wall: speed quartered, movement reversed, and a fall speed of at
    // least 1 so the player starts moving down. Falls keep just the shift.
    s.speed = s.speed / 4;
    setMovementAngle(getMovementAngle() - Deg180);
    setAnimation(AnimationId::SMASH_JUMP, m_vesk.getFirstFrame(AnimationId::SMASH_JUMP) + core::Frame{1});
    setGoalAnimState(VeskStateId::FreeFall);
    setCurrentAnimState(VeskStateId::FreeFall);
    if(s.fallspeed <= core::Speed{0})
      s.fallspeed = core::Speed{1};
    break;
  case CollisionType::Left:
    s.rotation.y += Deg5;
    break;
  case CollisionType::Right:
    s.rotation.y -= Deg5;
    break;
  case CollisionType::Top:
    if(s.fallspeed <= core::Speed{0})
      s.fallspeed = core::Speed{1};
    break;
  case CollisionType::Clamp:
    // After the 100-unit push, the zeroed mid floor lets a following tryLand see the floor at the
    // feet. For a jump the fall speed ends up positive, so it lands; a fall at exactly zero speed
    // keeps zero and does not.
    s.location.position +=
      util::yawVector(core::Length{100}, jumping ? collisionInfo.facingAngle : s.rotation.y, core::Length{0});
    s.speed = core::Speed{0};
    collisionInfo.mid.floor.height = core::Length{0};
    if(jumping ? s.fallspeed <= core::Speed{0} : s.fallspeed < core::Speed{0})
      s.fallspeed = core::Speed{16};
    break;
  case CollisionType::None:
    break;
  }
}

void AbstractStateHandler::commonJumpCollision(CollisionInfo& collisionInfo)
{
  // Order matters: probe, bounce, then land. tryLand calls damagedLandingGoal only once its checks
  // pass, so fall damage and floor triggers run only on a real landing.
  probeAirborne(collisionInfo, getMovementAngle());
  reactToJumpCollision(collisionInfo);
  tryLand(collisionInfo, [this]() { return damagedLandingGoal(); });
}

void AbstractStateHandler::commonSlideCollision(CollisionInfo& collisionInfo)
{
  probe(collisionInfo, getMovementAngle(), core::Length{-512}, AnyDrop, core::Length{0});
  // The ceiling test comes first; every path that leaves the slide stops the sliding sound.
  if(stopIfCeilingBlocked(collisionInfo))
  {
    m_vesk.stopSoundEffect(QX1SoundEffect::VeskSliding);
    return;
  }
  checkWallCollision(collisionInfo);

  // A floor more than 200 below ends the slide in a fall: forward from SlideForward, backward from
  // any other state.
  if(collisionInfo.mid.floor.height > core::Length{200})
  {
    m_vesk.stopSoundEffect(QX1SoundEffect::VeskSliding);
    startFall(getCurrentAnimState() == VeskStateId::SlideForward);
    return;
  }

  tryStartSlide(collisionInfo);
  placeOnFloor(collisionInfo);
  if(std::abs(collisionInfo.floorSlantX) <= 2 && std::abs(collisionInfo.floorSlantZ) <= 2)
  {
    m_vesk.stopSoundEffect(QX1SoundEffect::VeskSliding);
    setGoalAnimState(VeskStateId::Stop);
  }
}

void AbstractStateHandler::commonHangCollision(CollisionInfo& collisionInfo)
{
  // This first probe only records the front floor f0 before the player is nudged 2 units toward
  // the wall and probed again.
  probe(collisionInfo, getMovementAngle(), NoHeight, AnyDrop, core::Length{0});
  const auto f0 = collisionInfo.front.floor.height;

  auto& s = state();
  s.fallspeed = core::Speed{0};
  s.falling = false;
  setMovementAngle(s.rotation.y);
  const auto axis = core::axisFromAngle(getMovementAngle());
  moveAlongAxis(s.location.position, axis, core::Length{2});

  probe(collisionInfo, getMovementAngle(), core::Length{-384}, AnyDrop, core::Length{0});

  if(hasAction(hid::Action::Action) && s.health > core::Health{0})
  {
    // The hang holds only at a level edge with the ceiling above and a head-on wall, and with f0
    // at least 200. Only the shift along the axis is applied, and y follows the edge only when it
    // is within 256.
    if(isLevelEdge(collisionInfo) && collisionInfo.mid.ceiling.height < core::Length{0} &&
       collisionInfo.collisionType == CollisionType::Front && f0 >= core::Length{200})
    {
      if(isZAxis(axis))
        s.location.position.z += collisionInfo.shift.z;
      else
        s.location.position.x += collisionInfo.shift.x;
      const auto d = collisionInfo.front.floor.height - m_vesk.getBoundingBoxMinY();
      if(d >= core::Length{-256} && d <= core::Length{256})
        s.location.position.y += d;
      return;
    }

    // Otherwise the nudge is undone; a shimmy stops into Hang at frame 21.
    s.location.position = collisionInfo.initialPosition;
    if(getCurrentAnimState() == VeskStateId::ShimmyLeft || getCurrentAnimState() == VeskStateId::ShimmyRight)
    {
      setAnimation(AnimationId::HANG_IDLE, m_vesk.getFirstFrame(AnimationId::HANG_IDLE) + core::Frame{21});
      setGoalAnimState(VeskStateId::Hang);
      setCurrentAnimState(VeskStateId::Hang);
    }
    return;
  }

  // Action released or player dead: drops into JumpUp with the bounding box's bottom 2 below the
  // front floor, moving slightly forward and down.
  setAnimation(AnimationId::TRY_HANG_VERTICAL, m_vesk.getFirstFrame(AnimationId::TRY_HANG_VERTICAL) + core::Frame{9});
  setGoalAnimState(VeskStateId::JumpUp);
  setCurrentAnimState(VeskStateId::JumpUp);
  setHandStatus(HandStatus::None);
  s.location.position.x += collisionInfo.shift.x;
  s.location.position.y =
    s.location.position.y - m_vesk.getBoundingBoxMinY() + collisionInfo.front.floor.height + core::Length{2};
  s.location.position.z += collisionInfo.shift.z;
  s.speed = core::Speed{2};
  s.fallspeed = core::Speed{1};
  s.falling = true;
}

bool AbstractStateHandler::passesGrabTests(const CollisionInfo& collisionInfo, core::Length& edgeDistance) const
{
  // Stricter than tryClimb: the front ceiling must not be below the feet and the mid ceiling at
  // least 384 above them.
  if(collisionInfo.collisionType != CollisionType::Front || !hasAction(hid::Action::Action) ||
     getHandStatus() != HandStatus::None || !isLevelEdge(collisionInfo) ||
     collisionInfo.front.ceiling.height > core::Length{0} || collisionInfo.mid.ceiling.height > core::Length{-384})
    return false;

  const auto d = collisionInfo.front.floor.height - m_vesk.getBoundingBoxMinY();
  const auto before = d + core::Length{state().fallspeed.get()};
  // The grab needs the edge to be crossed this tick: d and d + fall speed must not share a sign,
  // and zero on either side passes. Example: d = -10 with fall speed 30 gives 20 and passes; d =
  // 20 gives 50 and fails.
  if((d < core::Length{0} && before < core::Length{0}) || (d > core::Length{0} && before > core::Length{0}))
    return false;
  edgeDistance = d;
  return true;
}

bool AbstractStateHandler::tryGrabEdge(CollisionInfo& collisionInfo)
{
  core::Length d{0};
  // Only when the mid floor lies at least 200 below.
  if(collisionInfo.mid.floor.height < core::Length{200} || !passesGrabTests(collisionInfo, d))
    return false;
  // Deg35 is a wider tolerance than the climb's Deg30.
  const auto axis = core::axisFromAngle(state().rotation.y, Deg35);
  if(!axis.has_value())
    return false;

  auto& s = state();
  auto ahead = s.location;
  moveAlongAxis(ahead.position, *axis, core::QuarterSectorSize);
  const auto sector = ahead.resolveSector();
  const auto& world = m_vesk.getCollisionWorld();
  auto floor = world.getFloorHeight(sector, ahead.position).height;
  if(floor != NoHeight)
    floor -= s.location.position.y;
  auto ceiling = world.getCeilingHeight(sector, ahead.position).height;
  if(ceiling != NoHeight)
    ceiling = ceiling - s.location.position.y + core::Length{400};
  // A floor below the feet a quarter sector ahead and a ceiling more than 400 above choose the
  // swinging hang.
  const bool openBelow = floor >= core::Length{1} && ceiling < core::Length{0};

  setAnimation(openBelow ? AnimationId::OSCILLATE_HANG_ON : AnimationId::HANG_IDLE);
  setGoalAnimState(VeskStateId::Hang);
  setCurrentAnimState(VeskStateId::Hang);
  // Only the x and z of the shift are applied and the shift is not cleared; y comes from the grab
  // tests' edge distance.
  s.location.position.z += collisionInfo.shift.z;
  s.location.position.x += collisionInfo.shift.x;
  s.location.position.y += d;
  s.speed = core::Speed{0};
  s.rotation.y = core::axisToAngle(*axis);
  s.falling = false;
  s.fallspeed = core::Speed{0};
  setHandStatus(HandStatus::Grabbing);
  return true;
}

bool AbstractStateHandler::tryGrabEdgeFromJumpUp(CollisionInfo& collisionInfo)
{
  core::Length d{0};
  if(!passesGrabTests(collisionInfo, d))
    return false;
  const auto axis = core::axisFromAngle(state().rotation.y, Deg35);
  if(!axis.has_value())
    return false;

  auto& s = state();
  // Unlike tryGrabEdge, there is no mid floor test, and applyShift also adds the shift's y after
  // the edge alignment.
  setAnimation(AnimationId::HANG_IDLE, m_vesk.getFirstFrame(AnimationId::HANG_IDLE) + core::Frame{12});
  setGoalAnimState(VeskStateId::Hang);
  setCurrentAnimState(VeskStateId::Hang);
  s.location.position.y += collisionInfo.front.floor.height - m_vesk.getBoundingBoxMinY();
  applyShift(collisionInfo);
  s.speed = core::Speed{0};
  s.rotation.y = core::axisToAngle(*axis);
  s.falling = false;
  s.fallspeed = core::Speed{0};
  setHandStatus(HandStatus::Grabbing);
  return true;
}

core::Length AbstractStateHandler::getFloorHeightAhead(core::Angle angle, core::Length distance) const
{
  const auto v = util::yawVector(distance, angle, core::Length{0});
  const auto& position = state().location.position;
  // The point lies VeskHeight above the feet but in the player's current room; NoHeight is passed
  // through unchanged, any other result is relative to the feet.
  Location location{state().location.room, {position.x + v.x, position.y - VeskHeight, position.z + v.z}};
  const auto sector = location.resolveSector();
  const auto floor = m_vesk.getCollisionWorld().getFloorHeight(sector, location.position).height;
  return floor == NoHeight ? floor : floor - position.y;
}
} // namespace engine::vesk
