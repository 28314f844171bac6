// core::Interval: a closed range [min, max] of one quantity or number type.
//
// Three of them make a bounding box; path-finding boxes keep their x and z
// extents as intervals.
#pragma once

#include <gsl/gsl-lite.hpp>
#include <ostream>

namespace core
{
template <typename T> struct Interval
{
  T min{};
  T max{};

  constexpr Interval() noexcept = default;
  constexpr Interval(const T& min, const T& max) noexcept : min{min}, max{max}
  {
  }

  // min is not above max.
  [[nodiscard]] constexpr bool isValid() const noexcept
  {
    return min <= max;
  }

  // Both bounds belong to the interval.
  [[nodiscard]] constexpr bool contains(const T& value) const noexcept
  {
    return min <= value && value <= max;
  }

  // (min + max) / 2, integer division truncating toward zero.
  [[nodiscard]] constexpr T mid() const
  {
    gsl_Expects(isValid());
    return (min + max) / 2;
  }

  [[nodiscard]] constexpr T size() const
  {
    gsl_Expects(isValid());
    return max - min;
  }

  [[nodiscard]] friend constexpr bool operator==(const Interval&, const Interval&) noexcept = default;

  friend std::ostream& operator<<(std::ostream& os, const Interval& i)
  {
    return os << "[" << i.min << ", " << i.max << "]";
  }
};
} // namespace core
