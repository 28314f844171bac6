// StepLeft.
#pragma once

#include "statehandler_sidestep.h"

namespace engine::vesk
{
// StepLeft: the side-step base, driven by the negative side axis value and moving at the offset
// passed here.
class StateHandler_22 final : public StateHandler_SideStep
{
public:
  explicit StateHandler_22(VeskControl& vesk)
      : StateHandler_SideStep{
          vesk, VeskStateId::StepLeft, hid::AxisMovement::Negative, core::Angle{static_cast<int32_t>(0xC0000000u)}}
  {
  }
};
} // namespace engine::vesk
