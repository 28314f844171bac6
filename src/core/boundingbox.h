// core::BoundingBox: an axis-aligned box of world lengths.
#pragma once

#include "core/interval.h"
#include "core/units.h"

namespace core
{
// x, y and z ranges; in y the minimum is the top (y grows downwards).
struct BoundingBox
{
  Interval<Length> x{};
  Interval<Length> y{};
  Interval<Length> z{};

  [[nodiscard]] friend constexpr bool operator==(const BoundingBox&, const BoundingBox&) noexcept = default;
};
} // namespace core
