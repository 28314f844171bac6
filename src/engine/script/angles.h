// Script angles: degrees as the scripts give them, turned into engine angles.
#pragma once

#include "core/units.h"

namespace engine::script
{
// Rounds d/360 of a turn (in single precision) to the nearest 2^-32 turn,
// halves away from zero, and wraps into the 32-bit angle: 90 gives 2^30, 180
// gives -2^31 (the half turn of the level files), 360 gives 0. Throws
// std::invalid_argument for an infinite or NaN angle.
[[nodiscard]] core::Angle angleFromDegrees(float degrees);
} // namespace engine::script
