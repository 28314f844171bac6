// Wrapping angle arithmetic and the fixed angles of the ring menu. A full turn is 2^32 angle units; sums wrap.
#pragma once

#include "core/units.h"

#include <cstdint>

namespace menu
{
// The angle of a value taken modulo 2^32.
[[nodiscard]] constexpr core::Angle wrapAngle(std::int64_t value) noexcept
{
  return core::Angle{static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)))};
}

[[nodiscard]] constexpr core::Angle addAngles(core::Angle a, core::Angle b) noexcept
{
  return wrapAngle(static_cast<std::int64_t>(a.get()) + b.get());
}

[[nodiscard]] constexpr core::Angle subAngles(core::Angle a, core::Angle b) noexcept
{
  return wrapAngle(static_cast<std::int64_t>(a.get()) - b.get());
}

// Whole degrees as the menu's tables give them: (degrees x 65536 / 360, truncated) shifted left by 16 bits.
[[nodiscard]] constexpr core::Angle menuDegrees(std::int32_t degrees) noexcept
{
  return wrapAngle(static_cast<std::int64_t>(degrees * 65536 / 360) * 65536);
}
static_assert(menuDegrees(25).get() == 0x11C70000);
static_assert(static_cast<std::uint32_t>(menuDegrees(-24).get()) == 0xEEEF0000u);

inline constexpr core::Angle Deg90{0x40000000};
inline constexpr core::Angle Deg180 = wrapAngle(0x80000000ll);
inline constexpr core::Angle DegMinus22_5 = wrapAngle(0xF0000000ll);
inline constexpr core::Angle Deg45{0x20000000};

// c / d x v in single precision, truncated towards zero: the interpolation of the opening and closing animations.
[[nodiscard]] constexpr std::int32_t interp(std::int32_t c, std::int32_t d, std::int32_t v) noexcept
{
  return static_cast<std::int32_t>(static_cast<float>(c) / static_cast<float>(d) * static_cast<float>(v));
}
} // namespace menu
