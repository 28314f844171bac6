// ShimmyLeft.
#pragma once

#include "statehandler_shimmy.h"

namespace engine::vesk
{
// ShimmyLeft: the shimmy base, driven by the negative side axis value and moving at the offset
// passed here.
class StateHandler_30 final : public StateHandler_Shimmy
{
public:
  explicit StateHandler_30(VeskControl& vesk)
      : StateHandler_Shimmy{
          vesk, VeskStateId::ShimmyLeft, hid::AxisMovement::Negative, core::Angle{static_cast<int32_t>(0xC0000000u)}}
  {
  }
};
} // namespace engine::vesk
