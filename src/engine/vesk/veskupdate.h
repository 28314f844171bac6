// The steps of the player's tick that work on its state alone: water transitions, breath, the head relaxing and
// the stumbling after an explosion.
#pragma once

#include "veskcontrol.h"

namespace engine::vesk
{
// Switches between land, under water and the water surface when the room's water says so.
void updateWaterState(VeskControl& vesk);

// Breath: refilled on land, one less per tick under water (then 5 health per tick once exhausted), 10 more per tick
// at the surface.
void updateAir(VeskControl& vesk);

// The head turns back: each of x and y loses an eighth of its magnitude, or becomes 0 once it is small.
void relaxHeadRotation(objects::VeskMembers& members);

// One tick of stumbling away from the explosion: the hit direction from the explosion's side, the hit frame
// counting up to 34 (the first one with a groan). Without an explosion position only the countdown runs.
void updateExplosionStumbling(VeskControl& vesk);
} // namespace engine::vesk
