// Hanging from an edge: what the hanging and shimmying states share.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
// The camera looks down at a hanging player from 60 degrees above.
inline void setHangingCamera(VeskControl& vesk)
{
  vesk.setCameraRotationAroundVesk(core::Angle{static_cast<int32_t>(0xD5560000u)}, core::Angle{0});
}
} // namespace engine::vesk
