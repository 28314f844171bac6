// The player's per-tick collision record: floor and ceiling distances around
// the player, what it ran into and how to move it back out.
#pragma once

#include "core/angle.h"
#include "core/boundingbox.h"
#include "core/units.h"
#include "core/vec.h"
#include "engine/world/heightqueries.h"
#include "engine/world/location.h"

#include <cstdint>
#include <gsl/gsl-lite.hpp>

namespace engine::world
{
struct RoomStaticMesh;
struct Sector;
} // namespace engine::world

namespace engine
{
// What probing needs of the world. Implemented by the world. Main thread only.
class CollisionWorld
{
public:
  virtual ~CollisionWorld() = default;

  // The player's room and position: every room search of a probe starts in the player's room.
  [[nodiscard]] virtual Location getVeskLocation() const = 0;
  // world::computeFloorHeight / computeCeilingHeight with the object manager's objects.
  [[nodiscard]] virtual world::HeightResult getFloorHeight(
    gsl_lite::not_null<const world::Sector*> sector, const core::GenericVec<core::Length>& position) const = 0;
  [[nodiscard]] virtual world::HeightResult getCeilingHeight(
    gsl_lite::not_null<const world::Sector*> sector, const core::GenericVec<core::Length>& position) const = 0;
};

// The value the height queries give where there is no floor or no ceiling; distances keep it.
inline constexpr core::Length NoHeight{-32512};
// As a drop limit it lets every drop pass.
inline constexpr core::Length AnyDrop{0x7F00};
// A floor ahead that the policy turns into a wall.
inline constexpr core::Length WallDistance{-32767};
// A floor ahead that the policy turns into a drop.
inline constexpr core::Length PitDistance{512};

// One probe point: height results whose height is a distance relative to the player.
struct VerticalDistances
{
  // floor height minus the probing y: positive is below the feet; NoHeight kept
  world::HeightResult floor;
  // ceiling height minus the probing y plus the player height: positive is lower than the top of the head; NoHeight
  // kept
  world::HeightResult ceiling;
};

// Built by the player object at the start of its tick with the initial position, radius and flags; each state
// handler sets the limits and facing angle and calls probeHeights, then reads the result. Also handed to every
// nearby object's collide slot, which may push the player through `shift`.
struct CollisionInfo
{
  enum class CollisionType : uint8_t
  {
    None = 0,
    Front = 1,
    Left = 2,
    Right = 3,
    Top = 4,
    TopFront = 5,
    Clamp = 6,
  };

  enum class PolicyFlags : uint8_t
  {
    // a steep floor above the feet ahead is a wall
    SlopesAreWalls = 1,
    // a steep floor below the feet ahead is a drop
    SlopesArePits = 2,
    // a death floor below the feet ahead is a drop
    LavaIsPit = 4,
    // objects may push the player out of their box
    EnableObjectPush = 8,
    // such a push may count as a hit on the player
    EnableHitReaction = 16,
  };

  CollisionType collisionType = CollisionType::None;
  // added to the position by the handlers' applyShift
  core::GenericVec<core::Length> shift{};
  core::Axis facingAxis = core::Axis::PosZ;
  core::Angle facingAngle{0};
  core::Length collisionRadius{0};
  uint8_t policyFlags = 0;
  // the player's position at the start of the tick
  core::GenericVec<core::Length> initialPosition{};
  // a front floor distance below this (too far up) is a wall
  core::Length badNegativeDistance{0};
  // a front floor distance above this (too deep a drop) is a wall
  core::Length badPositiveDistance{0};
  // a front ceiling distance above this (too low) is a wall
  core::Length badCeilingDistance{0};
  VerticalDistances mid;
  VerticalDistances front;
  VerticalDistances frontLeft;
  VerticalDistances frontRight;
  int8_t floorSlantX = 0;
  int8_t floorSlantZ = 0;
  bool hasStaticMeshCollision = false;

  [[nodiscard]] bool hasPolicy(PolicyFlags flag) const noexcept
  {
    return (policyFlags & static_cast<uint8_t>(flag)) != 0;
  }
  void addPolicy(PolicyFlags flag) noexcept
  {
    policyFlags |= static_cast<uint8_t>(flag);
  }

  // Fills the facing axis, the four probes, the floor slant, the collision type, the shift and the static-mesh flag
  // for a player of the height (world units, upwards from the feet) at the position.
  void probeHeights(const core::GenericVec<core::Length>& position, const CollisionWorld& world, core::Length height);

  // After an object pushed the player from initialPosition to the position: probes there facing along the push
  // with the limits -384 / AnyDrop / 0 (facingAngle is kept). True when the pushed player ran into something, so
  // the push must be undone horizontally; otherwise the position becomes the initial position.
  bool probePushedPosition(const core::GenericVec<core::Length>& position, const CollisionWorld& world);

  // Whether a static mesh of the rooms around the player overlaps the box of the radius and height around the
  // position; on a hit sets the collision type and shift. Reads collisionRadius, facingAxis and initialPosition.
  bool checkStaticMeshCollisions(
    const core::GenericVec<core::Length>& position, core::Length height, const CollisionWorld& world);

  // The classification of the filled probes against the limits (first match wins); the shift table needs the
  // probe offsets. Part of probeHeights, callable on its own.
  struct ProbeOffsets
  {
    core::Length frontX, frontZ, frontLeftX, frontLeftZ, frontRightX, frontRightZ;
  };
  void classify(const core::GenericVec<core::Length>& position, const ProbeOffsets& offsets);

  // Applies the push out of the static mesh's world box to collisionType and shift for a player at the position.
  void pushOutOfBox(const core::GenericVec<core::Length>& position, const core::BoundingBox& box);

  // The offsets of the front, front-left and front-right probe points for the facing axis and angle.
  [[nodiscard]] ProbeOffsets getProbeOffsets() const;
};

// The move that puts coordinate c back across the sector boundary it crossed coming from ref: 0 in ref's sector,
// else one unit short of c's lower boundary (c crossed upwards) or past its upper boundary.
[[nodiscard]] core::Length shiftToSectorBoundary(core::Length c, core::Length ref) noexcept;

// a >= b ? b : -a: the push out through the side of smaller penetration.
[[nodiscard]] constexpr core::Length selectPushDistance(core::Length a, core::Length b) noexcept
{
  return a >= b ? b : -a;
}

// The static mesh's collision box turned by its rotation to the nearest axis and moved to its position.
[[nodiscard]] core::BoundingBox getStaticMeshCollisionBox(const world::RoomStaticMesh& mesh);

// The floor slant (x, z) of the column at the position: the bottom sector below the sector, when the position is
// within 512 above its floor and its first chunk is a floor slant.
[[nodiscard]] std::pair<int8_t, int8_t> getFloorSlant(
  gsl_lite::not_null<const world::Sector*> sector, const core::GenericVec<core::Length>& position);
} // namespace engine
