// Angles: rotations, axis snapping, radians and direction angles.
//
// All conversions compute in single-precision float with pi as the float
// 3.1415927, in the order written, because the game's positions depend on
// the exact rounding.
#pragma once

#include "units.h"
#include "vec.h"

#include <cmath>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <gsl/gsl-lite.hpp>
#include <optional>

namespace core
{
inline constexpr float Pi = 3.1415927f;

// A pitch (x), yaw (y) and roll (z) rotation.
struct QXRotation
{
  Angle x{};
  Angle y{};
  Angle z{};

  // yawPitchRoll(-y, x, -z) in radians.
  [[nodiscard]] glm::mat4 toMatrix() const;

  [[nodiscard]] friend constexpr bool operator==(const QXRotation&, const QXRotation&) noexcept = default;
};

// A pitch (x) and yaw (y) rotation.
struct QXRotationXY
{
  Angle x{};
  Angle y{};

  // yawPitchRoll(-y, x, 0) in radians.
  [[nodiscard]] glm::mat4 toMatrix() const;

  [[nodiscard]] friend constexpr bool operator==(const QXRotationXY&, const QXRotationXY&) noexcept = default;
};

static_assert(sizeof(QXRotation) == 12 && sizeof(QXRotationXY) == 8);

// The four horizontal directions; the values index tables.
enum class Axis : uint8_t
{
  PosZ = 0, // yaw 0
  PosX = 1, // yaw +90 degrees
  NegZ = 2, // yaw 180 degrees
  NegX = 3, // yaw -90 degrees
};

// float(a) * 2^-16 * pi * 2 * 2^-16.
[[nodiscard]] constexpr float toRad(Angle a) noexcept
{
  return a.get<float>() / 65536.0f * Pi * 2.0f / 65536.0f;
}

// trunc(r * 0.5 / pi * 65536 * 65536), wrapping to 32 bits (so +pi gives
// 180 degrees, -2^31).
[[nodiscard]] constexpr Angle angleFromRad(float r) noexcept
{
  const float turns = r * 0.5f / Pi * 65536.0f * 65536.0f;
  return Angle{static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(turns)))};
}

// The yaw of the horizontal direction (x, z); yaw 0 faces +z.
[[nodiscard]] inline Angle angleFromAtan(Length x, Length z) noexcept
{
  return angleFromRad(std::atan2(x.get<float>(), z.get<float>()));
}

[[nodiscard]] inline float sin(Angle a) noexcept
{
  return std::sin(toRad(a));
}

[[nodiscard]] inline float cos(Angle a) noexcept
{
  return std::cos(toRad(a));
}

// A 16-bit angle (65536 per turn) as a full-width angle.
[[nodiscard]] constexpr Angle auToAngle(int16_t v) noexcept
{
  return Angle{static_cast<int32_t>(v) * 65536};
}

// The axis whose direction lies within margin of the angle, if any. The
// intervals around +z, +x and -x include their lower edge only; the one
// around -z includes both.
[[nodiscard]] inline std::optional<Axis> axisFromAngle(Angle angle, Angle margin)
{
  gsl_Expects(margin >= 0_deg && margin <= 45_deg);
  if(angle >= -margin && angle < margin)
    return Axis::PosZ;
  if(angle >= 90_deg - margin && angle < 90_deg + margin)
    return Axis::PosX;
  if(angle >= -90_deg - margin && angle < -90_deg + margin)
    return Axis::NegX;
  if(angle >= 180_deg - margin || angle <= margin - 180_deg)
    return Axis::NegZ;
  return std::nullopt;
}

// The nearest axis: [-45, 45) degrees is +z, [45, 135) +x, [-135, -45) -x,
// the rest -z.
[[nodiscard]] constexpr Axis axisFromAngle(Angle angle) noexcept
{
  const auto s = angle + 45_deg;
  if(s < -90_deg)
    return Axis::NegZ;
  if(s < 0_deg)
    return Axis::NegX;
  if(s >= 90_deg)
    return Axis::PosX;
  return Axis::PosZ;
}

// The yaw of an axis.
[[nodiscard]] constexpr Angle axisToAngle(Axis axis) noexcept
{
  switch(axis)
  {
  case Axis::PosZ:
    return 0_deg;
  case Axis::PosX:
    return 90_deg;
  case Axis::NegZ:
    return 180_deg;
  case Axis::NegX:
    return -90_deg;
  }
  return 0_deg;
}

// The pitch (positive looking up, y < 0) and yaw that look along the vector.
[[nodiscard]] QXRotationXY getVectorAngles(Length dx, Length dy, Length dz) noexcept;

[[nodiscard]] inline QXRotationXY getVectorAngles(const GenericVec<Length>& d) noexcept
{
  return getVectorAngles(d.x, d.y, d.z);
}

// One 10-bit component of a packed animation rotation (0 = z, 1 = y, 2 = x),
// 1024 steps per turn.
[[nodiscard]] constexpr Angle unpackAngle(uint32_t packed, int component) noexcept
{
  return Angle{static_cast<int32_t>(((packed >> (10 * component)) & 0x3FFu) << 22u)};
}

// The rotation matrix of a packed animation rotation: four bytes, little
// endian, x in bits 20..29, y in 10..19, z in 0..9. data must not be null.
[[nodiscard]] glm::mat4 fromPackedAngles(const uint8_t* data);
} // namespace core
