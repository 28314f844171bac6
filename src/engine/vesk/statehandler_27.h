// JumpRight: named so in the state table, it jumps to the left of the facing (Left leads here from JumpPrepare).
#pragma once

#include "statehandler_jumpaside.h"

namespace engine::vesk
{
class StateHandler_27 final : public StateHandler_JumpAside
{
public:
  explicit StateHandler_27(VeskControl& vesk)
      : StateHandler_JumpAside{vesk, VeskStateId::JumpRight, core::Angle{static_cast<int32_t>(0xC0000000u)}}
  {
  }
};
} // namespace engine::vesk
