// core::GenericVec: an x, y, z triple of one quantity type.
//
// With core::Length it is a world position or displacement: x and z span the
// horizontal plane and y grows downwards. Render and audio space use the
// floats (x, -y, -z); toRenderSystem() converts.
#pragma once

#include "units.h"

#include <cmath>
#include <cstdint>
#include <glm/vec3.hpp>
#include <ostream>

namespace core
{
template <typename T> struct GenericVec
{
  T x{};
  T y{};
  T z{};

  constexpr GenericVec() noexcept = default;
  constexpr GenericVec(T x, T y, T z) noexcept : x{x}, y{y}, z{z}
  {
  }

  constexpr GenericVec& operator+=(const GenericVec& rhs) noexcept
  {
    x += rhs.x;
    y += rhs.y;
    z += rhs.z;
    return *this;
  }

  constexpr GenericVec& operator-=(const GenericVec& rhs) noexcept
  {
    x -= rhs.x;
    y -= rhs.y;
    z -= rhs.z;
    return *this;
  }

  [[nodiscard]] friend constexpr GenericVec operator+(GenericVec a, const GenericVec& b) noexcept
  {
    return a += b;
  }

  [[nodiscard]] friend constexpr GenericVec operator-(GenericVec a, const GenericVec& b) noexcept
  {
    return a -= b;
  }

  [[nodiscard]] constexpr GenericVec operator-() const noexcept
  {
    return {-x, -y, -z};
  }

  // Component-wise scaling by a plain number (integer division truncates).
  template <typename S> [[nodiscard]] constexpr GenericVec operator*(S s) const noexcept
  {
    return {x * s, y * s, z * s};
  }

  template <typename S> [[nodiscard]] constexpr GenericVec operator/(S s) const
  {
    return {x / s, y / s, z / s};
  }

  [[nodiscard]] friend constexpr bool operator==(const GenericVec&, const GenericVec&) noexcept = default;

  // Single-precision distance: the component differences (32-bit, wrapping)
  // as floats, sqrt((dy*dy + dx*dx) + dz*dz), truncated toward zero.
  [[nodiscard]] T distanceTo(const GenericVec& other) const noexcept requires std::is_integral_v<typename T::type>
  {
    const auto dx = (other.x - x).template get<float>();
    const auto dy = (other.y - y).template get<float>();
    const auto dz = (other.z - z).template get<float>();
    const float d = std::sqrt((dy * dy + dx * dx) + dz * dz);
    return T{static_cast<typename T::type>(static_cast<int64_t>(d))};
  }

  // Exact integer length: the squares summed in 64 bits (so long vectors do
  // not wrap), the root in double precision, truncated toward zero.
  [[nodiscard]] T length() const noexcept requires std::is_integral_v<typename T::type>
  {
    const auto sq = [](T v)
    {
      const auto i = v.template get<int64_t>();
      return i * i;
    };
    const double d = std::sqrt(static_cast<double>(sq(x) + sq(y) + sq(z)));
    return T{static_cast<typename T::type>(static_cast<int64_t>(d))};
  }

  // The position in render and audio space: (x, -y, -z) as floats.
  [[nodiscard]] glm::vec3 toRenderSystem() const noexcept
  {
    return {x.template get<float>(), -y.template get<float>(), -z.template get<float>()};
  }

  friend std::ostream& operator<<(std::ostream& os, const GenericVec& v)
  {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  }
};

static_assert(sizeof(GenericVec<Length>) == 12);
static_assert(std::is_trivially_copyable_v<GenericVec<Length>>);
} // namespace core
