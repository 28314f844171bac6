// StepRight.
#pragma once

#include "statehandler_sidestep.h"

namespace engine::vesk
{
// StepRight: the side-step base, driven by the positive side axis value and moving at the offset
// passed here.
class StateHandler_21 final : public StateHandler_SideStep
{
public:
  explicit StateHandler_21(VeskControl& vesk)
      : StateHandler_SideStep{vesk, VeskStateId::StepRight, hid::AxisMovement::Positive, core::Angle{0x40000000}}
  {
  }
};
} // namespace engine::vesk
