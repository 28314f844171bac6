// JumpLeft: named so in the state table, it jumps to the right of the facing (Right leads here from JumpPrepare).
#pragma once

#include "statehandler_jumpaside.h"

namespace engine::vesk
{
class StateHandler_26 final : public StateHandler_JumpAside
{
public:
  explicit StateHandler_26(VeskControl& vesk)
      : StateHandler_JumpAside{vesk, VeskStateId::JumpLeft, core::Angle{0x40000000}}
  {
  }
};
} // namespace engine::vesk
