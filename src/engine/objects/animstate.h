// The animation state id of a state enumeration: the player's or a creature's states.
#pragma once

#include "core/id.h"

#include <cstdint>
#include <type_traits>

namespace engine::objects
{
template<typename State>
  requires std::is_enum_v<State>
[[nodiscard]] constexpr core::AnimStateId toAnimState(State state) noexcept
{
  return core::AnimStateId{static_cast<uint16_t>(state)};
}
} // namespace engine::objects
