// The camera and ring placement shared by the menu display and all its states.
#pragma once

#include "core/units.h"
#include "core/vec.h"

#include <glm/mat4x4.hpp>

namespace menu
{
struct MenuRingTransform
{
  core::Length radius{0};                             // distance of the objects from the ring axis
  core::Angle cameraRotX{0x40000000};                 // camera pitch
  core::Angle ringRotation{static_cast<int32_t>(0x80000000u)}; // turn of the whole ring about the vertical axis
  core::GenericVec<core::Length> cameraPos{core::Length{0}, core::Length{0}, core::Length{3000}}; // y grows downwards

  // Look-at from (x, -y, -z) of cameraPos to (0, -y, -radius), up (0, 1, 0), then a pitch of -cameraRotX.
  [[nodiscard]] glm::mat4 getView() const;
};
} // namespace menu
