// Which of the player's states have a state handler.
#pragma once

#include "engine/veskstateids.h"

namespace engine::vesk
{
// Whether the state has a handler (AbstractStateHandler::create and the run functions fail for one without).
[[nodiscard]] bool hasStateHandler(VeskStateId id) noexcept;
} // namespace engine::vesk
