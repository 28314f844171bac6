// JumpBack: the camera looks at the jump from the side.
#pragma once

#include "statehandler_jumpaside.h"

namespace engine::vesk
{
class StateHandler_25 final : public StateHandler_JumpAside
{
public:
  explicit StateHandler_25(VeskControl& vesk)
      : StateHandler_JumpAside{vesk, VeskStateId::JumpBack, core::Angle{static_cast<int32_t>(0x80000000u)}}
  {
  }

  void handleInput(CollisionInfo& collisionInfo) override
  {
    m_vesk.setCameraRotationAroundVeskY(core::Angle{0x60000000});
    StateHandler_JumpAside::handleInput(collisionInfo);
  }
};
} // namespace engine::vesk
