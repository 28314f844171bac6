// The base of the player's state handlers: one per animation state, made for one call.
#pragma once

#include "core/angle.h"
#include "core/units.h"
#include "engine/animationids.h"
#include "engine/collisioninfo.h"
#include "engine/objects/objectstate.h"
#include "engine/veskstateids.h"
#include "hid/actions.h"
#include "hid/inputhandler.h"
#include "veskcontrol.h"

#include <memory>
#include <optional>

namespace engine::vesk
{
// The player's height for the collision probes.
inline constexpr core::Length VeskHeight{762};
// The player's height for the probes while the arms reach up.
inline constexpr core::Length ReachingHeight{870};

// A handler reads input (handleInput, before the animation step) or reacts to the surroundings (handleCollision,
// after it) for the player in its state. It keeps nothing between calls: everything lives in the player object.
class AbstractStateHandler
{
public:
  // The handler of the state; std::runtime_error "Unhandled state" (logged with the state's name) for a state
  // without one.
  [[nodiscard]] static std::unique_ptr<AbstractStateHandler> create(VeskStateId id, VeskControl& vesk);
  // The input or the collision step of the state's handler, made for the call without a heap allocation;
  // fails as create does for a state without one.
  static void runInput(VeskStateId id, VeskControl& vesk, CollisionInfo& collisionInfo);
  static void runCollision(VeskStateId id, VeskControl& vesk, CollisionInfo& collisionInfo);

  AbstractStateHandler(VeskControl& vesk, VeskStateId id) noexcept : m_vesk{vesk}, m_id{id}
  {
  }
  AbstractStateHandler(const AbstractStateHandler&) = delete;
  AbstractStateHandler& operator=(const AbstractStateHandler&) = delete;
  virtual ~AbstractStateHandler() = default;

  virtual void handleCollision(CollisionInfo& collisionInfo) = 0;
  virtual void handleInput(CollisionInfo& collisionInfo) = 0;

  [[nodiscard]] VeskStateId getId() const noexcept
  {
    return m_id;
  }

  // accessors of the player object

  [[nodiscard]] VeskStateId getCurrentAnimState() const;
  void setCurrentAnimState(VeskStateId state);
  [[nodiscard]] VeskStateId getGoalAnimState() const;
  void setGoalAnimState(VeskStateId state);
  // Starts the animation and shows its pose at once.
  void setAnimation(AnimationId animation, const std::optional<core::Frame>& firstFrame = std::nullopt);
  void handleAnimCommands();
  [[nodiscard]] core::Angle getMovementAngle() const;
  void setMovementAngle(core::Angle angle);
  [[nodiscard]] objects::HandStatus getHandStatus() const;
  void setHandStatus(objects::HandStatus status);
  void setUnderwaterState(objects::UnderwaterState state);
  void setAir(core::Frame air);
  [[nodiscard]] core::RotationSpeed getYRotationSpeed() const;
  void setYRotationSpeed(core::RotationSpeed speed);
  // yRotationSpeed := max(yRotationSpeed - 2.25 degrees, limit)
  void subYRotationSpeed(core::RotationSpeed limit);
  // yRotationSpeed := min(yRotationSpeed + 2.25 degrees, limit)
  void addYRotationSpeed(core::RotationSpeed limit);
  void setFallSpeedOverride(core::Speed speed);
  // speed := speed - trunc(speed * factor)
  void dampenSpeed(float factor);
  [[nodiscard]] core::Angle getCurrentSlideAngle() const;
  void setCurrentSlideAngle(core::Angle angle);
  // position y += mid floor distance
  void placeOnFloor(const CollisionInfo& collisionInfo);

  // shared transitions

  // position += shift; shift := 0
  void applyShift(CollisionInfo& collisionInfo);
  // Front or TopFront: stops; Left or Right: shifts and turns away by 5 degrees. True only for a stop.
  bool checkWallCollision(CollisionInfo& collisionInfo);
  // Top or Clamp: back to the initial position, standing. True when stopped.
  bool stopIfCeilingBlocked(const CollisionInfo& collisionInfo);
  // At a wall with Action held: climbs a two- or three-click step or jumps up to a higher edge. True when started.
  bool tryClimb(CollisionInfo& collisionInfo);
  // On a steep floor: slides down facing the slope or away from it. True when sliding.
  bool tryStartSlide(CollisionInfo& collisionInfo);
  // At the end of a fall: stores the floor, runs its triggers and applies the fall damage. True when dead.
  bool applyLandingDamage();
  // Bounces an airborne player off walls and ceilings.
  void reactToJumpCollision(CollisionInfo& collisionInfo);
  void reactToFallCollision(CollisionInfo& collisionInfo);
  // The whole collision of the sideways and backward jumps.
  void commonJumpCollision(CollisionInfo& collisionInfo);
  // The whole collision of the slides.
  void commonSlideCollision(CollisionInfo& collisionInfo);
  // The whole collision of hanging and shimmying.
  void commonHangCollision(CollisionInfo& collisionInfo);
  // Grabs an edge while falling. True when hanging.
  bool tryGrabEdge(CollisionInfo& collisionInfo);
  // Grabs an edge at the top of a jump up. True when hanging.
  bool tryGrabEdgeFromJumpUp(CollisionInfo& collisionInfo);
  // The floor distance at the distance along the angle; NoHeight without a floor.
  [[nodiscard]] core::Length getFloorHeightAhead(core::Angle angle, core::Length distance) const;

protected:
  [[nodiscard]] objects::ObjectState& state() const
  {
    return m_vesk.getState();
  }
  [[nodiscard]] objects::VeskMembers& members() const
  {
    return m_vesk.getMembers();
  }
  [[nodiscard]] const hid::InputState& input() const
  {
    return m_vesk.getInputHandler().getInputState();
  }
  [[nodiscard]] bool hasAction(hid::Action action) const
  {
    return m_vesk.getInputHandler().hasAction(action);
  }
  // Sets the limits, facing angle and extra flags, then probes at the player's position.
  void probe(CollisionInfo& collisionInfo, core::Angle facingAngle, core::Length badNegative, core::Length badPositive,
    core::Length badCeiling, std::initializer_list<CollisionInfo::PolicyFlags> flags = {},
    core::Length height = VeskHeight);
  // The probe of the airborne states: limits -384 / AnyDrop / 192 at the height; movementAngle := facingAngle.
  void probeAirborne(CollisionInfo& collisionInfo, core::Angle facingAngle, core::Length height = VeskHeight);
  // A fall speed above 131 makes the goal the fast fall (FreeFall, or SwandiveEnd from the swan dive).
  void checkFastFall(VeskStateId fastFall = VeskStateId::FreeFall);
  // Ends a fall whose feet reached the floor this tick (falling down, floor at or above the feet): the goal the
  // function gives, which may still read the fall speed, then no fall and the feet on the floor. True when landed.
  template <typename FGoal> bool tryLand(const CollisionInfo& collisionInfo, const FGoal& landingGoal)
  {
    if(state().fallspeed <= core::Speed{0} || collisionInfo.mid.floor.height > core::Length{0})
      return false;
    setGoalAnimState(landingGoal());
    state().fallspeed = core::Speed{0};
    state().falling = false;
    placeOnFloor(collisionInfo);
    return true;
  }
  // The goal of a landing that hurts: Death when the fall damage killed the player, else Stop.
  [[nodiscard]] VeskStateId damagedLandingGoal()
  {
    return applyLandingDamage() ? VeskStateId::Death : VeskStateId::Stop;
  }
  // The probe of the hanging, climbing and interaction states: facing along the heading, limits -384 / 384 / 0,
  // slopes as walls and pits; movementAngle := the heading.
  void plainProbe(CollisionInfo& collisionInfo);
  // Keeps only the floor policies: no object pushes the player and nothing counts as a hit.
  static void restrictPolicies(CollisionInfo& collisionInfo) noexcept;
  // The policy flags of the ground states.
  enum class GroundFlags
  {
    Walls,
    WallsAndPits,
    WallsPitsAndLava,
  };
  static constexpr core::RotationSpeed WalkTurnLimit{0x2D80000};
  static constexpr core::RotationSpeed RunTurnLimit{0x5B00000};
  // The collision set-up of the ground states: the limits badNegative / badPositive / 0, the flags, optionally
  // the fall cleared, the probe, and movementAngle := facingAngle.
  void probeGround(CollisionInfo& collisionInfo, core::Angle facingAngle, core::Length badPositive, GroundFlags flags,
    bool clearsFall, core::Length badNegative = core::Length{-384});
  // A dead player's goal is Stop, and its input does nothing more: true then.
  bool isDeadStopping()
  {
    if(state().health > core::Health{0})
      return false;
    setGoalAnimState(VeskStateId::Stop);
    return true;
  }
  // A dead swimmer drowns: goal WaterDeath, and true then.
  bool isDrowning()
  {
    if(state().health > core::Health{0})
      return false;
    setGoalAnimState(VeskStateId::WaterDeath);
    return true;
  }
  // xMovement turns left or right up to the limit.
  void turnByInput(core::RotationSpeed limit);
  // ROLL_BEGIN two frames in, straight into RollForward with the goal Stop.
  void startRoll();
  // Forward (animation FREE_FALL_FORWARD, JumpForward) or backward (FREE_FALL_BACK, FallBackward) fall.
  void startFall(bool forward);
  // The bounces of jumps (a head-on wall smashes the jump) and of falls (it only shifts).
  void reactToAirborneCollision(CollisionInfo& collisionInfo, bool jumping);
  // Hanging on an edge along the axis once the tests of a grab passed.
  [[nodiscard]] bool passesGrabTests(const CollisionInfo& collisionInfo, core::Length& edgeDistance) const;

  VeskControl& m_vesk;
  VeskStateId m_id;
};
} // namespace engine::vesk
