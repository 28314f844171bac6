// Value conversions shared by the record readers (private to loader/file).
#pragma once

#include "core/units.h"
#include "core/vec.h"
#include "io/sdlreader.h"

#include <boost/throw_exception.hpp>
#include <cmath>
#include <cstdint>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <gsl/gsl-lite.hpp>

namespace loader::file::detail
{
// A 16-bit file angle (65536 per turn) as a full-width angle.
[[nodiscard]] inline core::Angle toAngle(int16_t value) noexcept
{
  return core::Angle{static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(value)) << 16u)};
}

// Second-generation light values count down from 8191; they are turned
// around and scaled to the later range. The first value of a record must fit
// 16 bits afterwards (narrowing error), the second is cut to 16 bits.
[[nodiscard]] inline int16_t invertShadeChecked(int16_t value)
{
  return gsl_lite::narrow<int16_t>((8191 - int32_t{value}) * 4);
}
[[nodiscard]] inline int16_t invertShadeTruncated(int16_t value) noexcept
{
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>((8191 - int32_t{value}) * 4)));
}

// A 15-bit colour word: three 5-bit fields from the low bits up, each divided
// by the divisor; the first field becomes the first channel.
[[nodiscard]] inline glm::vec3 unpack15(uint16_t value, float divisor) noexcept
{
  return {static_cast<float>(value & 31u) / divisor, static_cast<float>((value >> 5u) & 31u) / divisor,
    static_cast<float>((value >> 10u) & 31u) / divisor};
}

// Rounds to the nearest integer, halfway cases away from zero; a value
// outside 32 bits (or not a number) is a narrowing error.
[[nodiscard]] inline int32_t roundToInt32(float value)
{
  const auto rounded = std::round(static_cast<double>(value));
  if(!(rounded >= INT32_MIN && rounded <= INT32_MAX))
    BOOST_THROW_EXCEPTION(gsl_lite::narrowing_error());
  return static_cast<int32_t>(rounded);
}

// The float must hold an integer value of 32 bits exactly.
[[nodiscard]] inline int32_t exactInt32(float value)
{
  if(!(value >= static_cast<float>(INT32_MIN) && value < 2147483648.0f) || std::trunc(value) != value)
    BOOST_THROW_EXCEPTION(gsl_lite::narrowing_error());
  return static_cast<int32_t>(value);
}

// Three i16, x then y then z, sign-extended.
[[nodiscard]] inline core::GenericVec<core::Length> readCoordinates16(io::SDLReader& reader)
{
  const auto x = reader.read<int16_t>();
  const auto y = reader.read<int16_t>();
  const auto z = reader.read<int16_t>();
  return {core::Length{x}, core::Length{y}, core::Length{z}};
}

// Three i32, x then y then z.
[[nodiscard]] inline core::GenericVec<core::Length> readCoordinates32(io::SDLReader& reader)
{
  const auto x = reader.read<int32_t>();
  const auto y = reader.read<int32_t>();
  const auto z = reader.read<int32_t>();
  return {core::Length{x}, core::Length{y}, core::Length{z}};
}

[[nodiscard]] inline glm::ivec3 readInt32Triple(io::SDLReader& reader)
{
  const auto x = reader.read<int32_t>();
  const auto y = reader.read<int32_t>();
  const auto z = reader.read<int32_t>();
  return {x, y, z};
}
} // namespace loader::file::detail
