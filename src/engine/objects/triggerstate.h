// The trigger state of a game object.
#pragma once

#include <cstdint>

namespace engine::objects
{
enum class TriggerState : uint8_t
{
  Inactive = 0,
  Active = 1,
  Deactivated = 2,
  // Objects in this state are not drawn.
  Invisible = 3,
};
} // namespace engine::objects
