// Item types the ring menu treats alike, as lists.
#pragma once

#include "engine/items_qx1.h"

#include <algorithm>
#include <span>

namespace menu
{
[[nodiscard]] inline bool isOneOf(engine::QX1ItemId type, std::span<const engine::QX1ItemId> types) noexcept
{
  return std::find(types.begin(), types.end(), type) != types.end();
}
} // namespace menu
