// Where the player must stand, and how it must face, to use an object.
#pragma once

#include "core/angle.h"
#include "core/boundingbox.h"

namespace engine::objects
{
class ObjectState;
}

namespace engine
{
// A constant per kind of usable object (blocks, switches, key and puzzle
// holes, pickups on the floor).
struct InteractionLimits
{
  // the player's offset from the object, along the object's own axes
  core::BoundingBox distance;
  // bounds, per axis, of the player's rotation minus the object's
  core::QXRotation minAngle;
  core::QXRotation maxAngle;

  // Puts each axis range of the box in order; the angle bounds stay as given.
  InteractionLimits(const core::BoundingBox& box, const core::QXRotation& minAngle, const core::QXRotation& maxAngle);

  // All bounds inclusive. The position is only looked at when the rotation passes.
  [[nodiscard]] bool canInteract(
    const objects::ObjectState& objectState, const objects::ObjectState& playerState) const;
};
} // namespace engine
