// The per-update input the game reads: one on/off state per action and five movements derived from opposing actions,
// each with its value of the update before.
#pragma once

#include "hid/actions.h"

#include <boost/container/flat_map.hpp>
#include <cstdint>
#include <iterator>

namespace hid
{
// The result of two opposing actions, e.g. Right and Left.
enum class AxisMovement : std::uint8_t
{
  Positive, // only the positive action (right, forward, up, step right)
  Null,     // neither or both
  Negative  // only the negative action (left, backward, down, step left)
};

// A value with the one it had before its last change.
template <typename T> struct TrackedValue
{
  T current{};
  T previous{};

  // Every change goes through here, so previous is always the value of the last update.
  void setCurrent(const T& value) noexcept
  {
    previous = current;
    current = value;
  }
};

static_assert(sizeof(TrackedValue<bool>) == 2);
static_assert(sizeof(TrackedValue<AxisMovement>) == 2);

// The movements start at Null/Null; actions start with Jump to Load at false/false, and the others join the map the
// first time an update assigns them. An action missing from the map is inactive.
struct InputState
{
  using Actions = boost::container::flat_map<Action, TrackedValue<bool>>;

  TrackedValue<AxisMovement> xMovement{AxisMovement::Null, AxisMovement::Null};     // Right / Left
  TrackedValue<AxisMovement> menuXMovement{AxisMovement::Null, AxisMovement::Null}; // MenuRight / MenuLeft
  TrackedValue<AxisMovement> zMovement{AxisMovement::Null, AxisMovement::Null};     // Forward / Backward
  TrackedValue<AxisMovement> menuZMovement{AxisMovement::Null, AxisMovement::Null}; // MenuUp / MenuDown
  TrackedValue<AxisMovement> stepMovement{AxisMovement::Null, AxisMovement::Null};  // StepRight / StepLeft
  Actions actions = initialActions();

private:
  [[nodiscard]] static Actions initialActions()
  {
    Actions actions;
    // Room for every action, so that updates never reallocate.
    actions.reserve(std::size(detail::actionNames));
    for(auto action = static_cast<std::int32_t>(Action::Jump); action <= static_cast<std::int32_t>(Action::Load);
        ++action)
      actions.emplace(static_cast<Action>(action), TrackedValue<bool>{});
    return actions;
  }
};
} // namespace hid
