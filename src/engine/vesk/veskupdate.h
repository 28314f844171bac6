// The steps of the player's tick that work on its state alone: water transitions, breath, the head relaxing and
// the stumbling after an explosion.
#pragma once

#include "veskcontrol.h"

#include <cstdint>
#include <span>

namespace engine
{
class ObjectManager;
}

namespace engine::world
{
struct Animation;
}

namespace engine::vesk
{
// One logic tick of the player: the cheat sequence, the item hot keys, the water transitions, the bubbles, breath,
// and the per-state part for land, under water or the surface.
void updateVesk(VeskControl& vesk);

// The per-state part of the tick on land, under water and at the water surface: the handler's input, turning and
// levelling out, the animation step and movement, object collisions, the handler's collision, the floor, the
// weapons, the floor triggers, the pose.
void updateOnLand(VeskControl& vesk);
void updateUnderwater(VeskControl& vesk);
void updateOnWater(VeskControl& vesk);

// The object collisions of the tick: clears the hit, then, while the player lives, lets every collidable, visible
// object within 4096 on each axis in the player's room or a room next to it through a portal collide (objects by
// id, then the ones created during play); then the explosion stumbling, and the hit frame restarts after a tick
// without a hit.
void handleObjectCollisions(VeskControl& vesk, const ObjectManager& objectManager, CollisionInfo& collisionInfo);

// Pulls the player toward the underwater route's target by at most the current's strength per axis, then probes
// and reacts like a swimmer: pitching away from walls and ceilings, turning away from sides, rising off floors.
// The strength is used up.
void applyUnderwaterCurrent(VeskControl& vesk, CollisionInfo& collisionInfo);

// The first item hot key pressed this tick (pistols, shotgun, uzis, magnums, small and large medi pack) uses its
// item; a used medi pack is counted in the player record's statistics.
void applyHotKeys(VeskControl& vesk);

// Switches between land, under water and the water surface when the room's water says so.
void updateWaterState(VeskControl& vesk);

// The pose after one more tick at the present speeds: swimming along the pitch under water, along the movement
// angle at the surface, and on land by speed, fall speed while falling and the turn speed.
void prepareInterpolation(objects::ObjectState& state, const objects::VeskMembers& members);

// Sets a living player on fire when it stands on the lowest floor under it (not in the air, not on an object's
// floor): instant death and flames.
void burnIfAlive(VeskControl& vesk);

// The command list of an animation that has run to its end: 1 moves the player, 2 makes it jump (vertical speed
// from fallSpeedOverride when set, else the operand), 3 frees the hands. The list must lie in the command table.
void runAnimationEndCommands(VeskControl& vesk, const world::Animation& animation, std::span<const int16_t> table);

// The commands of the frame: 5 plays a sound and 6 runs an effect when their frame is the shown one.
void runAnimationFrameCommands(
  VeskControl& vesk, const world::Animation& animation, std::span<const int16_t> table, core::Frame frame);

// Breath: refilled on land, one less per tick under water (then 5 health per tick once exhausted), 10 more per tick
// at the surface.
void updateAir(VeskControl& vesk);

// The head turns back: each of x and y loses an eighth of its magnitude, or becomes 0 once it is small.
void relaxHeadRotation(objects::VeskMembers& members);

// The player is hit from one side: relative is its heading minus the heading of the blow's line, whose quarter
// turn (starting at -45 degrees: ahead, right, behind, left) becomes the hit direction; the hit frame counts up to
// 34, the first hit of a series with a groan.
void registerHit(VeskControl& vesk, core::Angle relative);

// One tick of stumbling away from the explosion: the hit direction from the explosion's side, the hit frame
// counting up to 34 (the first one with a groan). Without an explosion position only the countdown runs.
void updateExplosionStumbling(VeskControl& vesk);
} // namespace engine::vesk
