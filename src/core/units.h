// The game's units: lengths, angles, ticks, hit points, brightness, speeds.
//
// World lengths: a sector is 1024, a quarter sector 256; y grows downwards.
// Angles: a full turn is 2^32 and arithmetic wraps (180 degrees reads as
// -2^31). Frames count logic ticks (30 per second).
//
// Literals live in core::literals (`using namespace core::literals;`):
// 5_len, 2_sectors, 30_frame, 90_deg. Out-of-range literals do not compile.
#pragma once

#include "qs/qs.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>

namespace core
{
#define QE_DETAIL_UNIT(Name, Suffix)                                                                                   \
  struct _##Name##_generated_unit                                                                                      \
  {                                                                                                                    \
    [[nodiscard]] static std::string suffix()                                                                          \
    {                                                                                                                  \
      return Suffix;                                                                                                   \
    }                                                                                                                  \
  }

QE_DETAIL_UNIT(Length, "u");
QE_DETAIL_UNIT(Angle, "au");
QE_DETAIL_UNIT(Frame, "frame");
QE_DETAIL_UNIT(Health, "hp");
QE_DETAIL_UNIT(Brightness, "brightness");
#undef QE_DETAIL_UNIT

using Length = qs::quantity<_Length_generated_unit, int32_t>;
using Angle = qs::quantity<_Angle_generated_unit, int32_t>;
using Frame = qs::quantity<_Frame_generated_unit, int32_t>;
using Health = qs::quantity<_Health_generated_unit, int32_t>;
using Brightness = qs::quantity<_Brightness_generated_unit, float>;

// Length per tick and angle per tick.
using Speed =
  qs::quantity<qs::fraction_unit<std::tuple<_Length_generated_unit>, std::tuple<_Frame_generated_unit>>, int32_t>;
using RotationSpeed =
  qs::quantity<qs::fraction_unit<std::tuple<_Angle_generated_unit>, std::tuple<_Frame_generated_unit>>, int32_t>;

static_assert(sizeof(Length) == 4 && sizeof(Angle) == 4 && sizeof(Brightness) == 4 && sizeof(Speed) == 4);
static_assert(std::is_trivially_copyable_v<Length> && std::is_trivially_copyable_v<Brightness>);

inline constexpr Length SectorSize{1024};
inline constexpr Length QuarterSectorSize{256};

namespace detail
{
// Only usable in constant evaluation: an out-of-range literal fails to compile.
consteval int32_t literalValue(unsigned long long n)
{
  if(n > static_cast<unsigned long long>(INT32_MAX))
    throw std::out_of_range("literal does not fit 32 bits");
  return static_cast<int32_t>(n);
}
} // namespace detail

inline namespace literals
{
consteval Length operator""_len(unsigned long long n)
{
  return Length{detail::literalValue(n)};
}

consteval Length operator""_sectors(unsigned long long n)
{
  return Length{detail::literalValue(n > static_cast<unsigned long long>(INT32_MAX) ? n : n * 1024u)};
}

consteval Frame operator""_frame(unsigned long long n)
{
  return Frame{detail::literalValue(n)};
}

// Whole degrees the way the game rounds them: 65536ths of a turn first, then
// scaled to the full 32 bits, so 1_deg is 182 * 65536 and 45_deg exactly 2^29.
consteval Angle operator""_deg(unsigned long long n)
{
  return Angle{static_cast<int32_t>(static_cast<uint32_t>((n * 65536u) / 360u * 65536u))};
}
} // namespace literals

static_assert((1_deg).get() == 11'927'552);
static_assert((45_deg).get() == 1 << 29);
static_assert((90_deg).get() == 1 << 30);
static_assert((180_deg).get() == INT32_MIN);
static_assert(2_sectors == 2048_len);
} // namespace core
