// What the player's state handlers need of the player object and its world.
#pragma once

#include "core/angle.h"
#include "core/units.h"
#include "core/vec.h"
#include "engine/animationids.h"
#include "engine/cameracontroller.h"
#include "engine/floordata/floordata.h"
#include "engine/items_qx1.h"
#include "engine/objects/handstatus.h"
#include "engine/soundeffects_qx1.h"
#include "engine/world/heightqueries.h"

#include <cstdint>
#include <optional>

namespace hid
{
class InputHandler;
}

namespace engine
{
class CollisionWorld;
struct CollisionInfo;
class Player;
class SkeletalModelNode;
} // namespace engine

namespace engine::world
{
struct SkeletalModelType;
}

namespace engine::objects
{
class ObjectState;

// Where the player is in respect to water; saved as its number.
enum class UnderwaterState : uint8_t
{
  OnLand = 0,
  // under water
  Diving = 1,
  // at the surface
  Swimming = 2,
};

// The player object's own members that the state handlers, the weapons and other subsystems read and write
// directly; each is named after its savegame key.
struct VeskMembers
{
  // added to rotation y on land each tick
  core::RotationSpeed yRotationSpeed{0};
  // when non-zero, the next jump command takes it as vertical speed and clears it
  core::Speed fallSpeedOverride{0};
  // the heading of horizontal movement
  core::Angle movementAngle{0};
  // breath: 1800 is full, -1 exhausted
  core::Frame air{1800};
  core::Angle currentSlideAngle{0};
  HandStatus handStatus = HandStatus::None;
  UnderwaterState underwaterState = UnderwaterState::OnLand;
  // ticks of Jump held while treading water
  core::Frame swimToDiveKeypressDuration{0};
  core::QXRotation headRotation{};
  core::QXRotation torsoRotation{};
  // the largest per-axis step of the underwater current this tick; cleared after use
  core::Length underwaterCurrentStrength{0};
  // the side from which the player was hit this tick
  std::optional<core::Axis> hitDirection;
  // frame into the hit reaction, 0 to 34
  core::Frame hitFrame{0};
  // ticks left of stumbling after an explosion
  core::Frame explosionStumblingDuration{0};
  // where the explosion was, set with the duration; a copy, since the exploding particle may be gone before the
  // stumbling ends. Not saved: after loading the stumbling runs out without a direction.
  std::optional<core::GenericVec<core::Length>> explosionPosition;
};
} // namespace engine::objects

namespace engine::vesk
{
// Implemented by the player object, which hands itself to every state handler it creates. Main thread only.
class VeskControl
{
public:
  virtual ~VeskControl() = default;

  // the player's object state and own members
  [[nodiscard]] virtual objects::ObjectState& getState() = 0;
  [[nodiscard]] virtual objects::VeskMembers& getMembers() = 0;

  // animation
  // The absolute index of the shown frame in the level's animation frames.
  [[nodiscard]] virtual core::Frame getSkeletonFrame() const = 0;
  // The first absolute frame of the animation; the animation must exist.
  [[nodiscard]] virtual core::Frame getFirstFrame(AnimationId animation) const = 0;
  // Starts the animation at the absolute frame, or at its first frame; writes the animation's state into the
  // current animation state.
  virtual void setAnimation(AnimationId animation, const std::optional<core::Frame>& frame) = 0;
  // Recomputes the bone matrices so that a new pose shows at once.
  virtual void updateSkeletonPose() = 0;
  // Steps the animation one frame, runs its commands and integrates the movement.
  virtual void handleAnimCommands() = 0;
  // Moves the player by the offset turned by its heading and restarts the smoothing of every mesh part.
  virtual void translateLocal(const core::GenericVec<core::Length>& offset) = 0;
  // Runs the animation's effect (its flip-map, floor shake and the like) for the player.
  virtual void runEffect(int16_t effect) = 0;
  // The minimum y of the player's bounding box for the present pose, relative to its position (the top of the
  // box measured from the feet, negative), as the probes' distances are.
  [[nodiscard]] virtual core::Length getBoundingBoxMinY() const = 0;

  // The player's skeleton: its mesh parts, bone spheres and merged mesh.
  [[nodiscard]] virtual SkeletalModelNode& getSkeletonNode() = 0;
  // The level's skeletal model of the type, or null.
  [[nodiscard]] virtual const world::SkeletalModelType* findModel(QX1ItemId type) const = 0;
  // A sparkle at the position in the player's room, among the world's particles.
  virtual void spawnSparkle(const core::GenericVec<core::Length>& position) = 0;

  // world
  [[nodiscard]] virtual const hid::InputHandler& getInputHandler() const = 0;
  [[nodiscard]] virtual CameraMode getCameraMode() const = 0;
  virtual void setCameraMode(CameraMode mode) = 0;
  // The camera controller resets these after every update: the states set them on every tick they hold.
  virtual void setCameraModifier(CameraModifier modifier) = 0;
  virtual void setCameraRotationAroundVesk(core::Angle x, core::Angle y) = 0;
  virtual void setCameraRotationAroundVeskX(core::Angle x) = 0;
  virtual void setCameraRotationAroundVeskY(core::Angle y) = 0;
  virtual void setCameraDistance(core::Length distance) = 0;
  // the eye rotation of a death camera (its cinematic base rotation)
  virtual void setCameraEyeRotation(core::Angle x, core::Angle y) = 0;
  [[nodiscard]] virtual const CollisionWorld& getCollisionWorld() const = 0;
  // Runs the floor's command sequence or death entry (may be null) as the floor triggers do.
  virtual void handleCommandSequence(const floordata::FloorDataValue* floorData, bool fromHeavy) = 0;
  virtual void playSoundEffect(QX1SoundEffect effect) = 0;
  virtual void stopSoundEffect(QX1SoundEffect effect) = 0;

  // Uses the inventory item as the player would from the inventory; true when it was used.
  virtual bool useItem(QX1ItemId item) = 0;
  // The world's player record; it must exist.
  [[nodiscard]] virtual Player& getPlayerRecord() = 0;

  // the rest of the tick, owned by the player object
  // One step of the cheat input sequence.
  virtual void updateCheatSequence() = 0;
  // The bubbles rising from the player, when the gameplay option asks for them.
  virtual void emitBubbles() = 0;
  // Lets the nearby objects push or hit the player, then runs the explosion stumbling.
  virtual void handleObjectCollisions(CollisionInfo& collisionInfo) = 0;
  // The point the underwater route steers for from the player's box; none without a box under the player or a
  // route target.
  [[nodiscard]] virtual std::optional<core::GenericVec<core::Length>> findUnderwaterCurrentTarget() = 0;
  virtual void updateWeapons() = 0;
  // The drawn pose becomes the current one.
  virtual void snapTransform() = 0;

  // water
  [[nodiscard]] virtual bool isInWaterRoom() const = 0;
  // The height of the water surface above or below the player, if there is one near.
  [[nodiscard]] virtual std::optional<core::Length> findWaterSurfaceHeight() const = 0;
  // The room and floor of a probe offset vertically from the player (negative is up).
  virtual void updateFloorHeight(core::Length offset) = 0;
  // The splashes of falling into the water at the surface height.
  virtual void spawnSplashes(core::Length surfaceHeight) = 0;
  // The flames of the player catching fire, attached to the player.
  virtual void spawnFlames() = 0;
};
} // namespace engine::vesk
