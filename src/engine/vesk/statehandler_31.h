// ShimmyRight.
#pragma once

#include "statehandler_shimmy.h"

namespace engine::vesk
{
// ShimmyRight: the shimmy base, driven by the positive side axis value and moving at the offset
// passed here.
class StateHandler_31 final : public StateHandler_Shimmy
{
public:
  explicit StateHandler_31(VeskControl& vesk)
      : StateHandler_Shimmy{vesk, VeskStateId::ShimmyRight, hid::AxisMovement::Positive, core::Angle{0x40000000}}
  {
  }
};
} // namespace engine::vesk
