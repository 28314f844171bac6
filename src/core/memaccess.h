// Little-endian reads from raw bytes (level data, packed animation words).
#pragma once

#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <type_traits>

namespace core
{
// The sizeof(T) bytes at data as a little-endian unsigned integer; data must
// not be null. Byte-wise, so any alignment is fine.
template <typename T> [[nodiscard]] constexpr T readLE(const uint8_t* data)
{
  static_assert(std::is_unsigned_v<T>);
  gsl_Expects(data != nullptr);
  T value = 0;
  for(std::size_t i = 0; i < sizeof(T); ++i)
    value |= static_cast<T>(static_cast<T>(data[i]) << (8 * i));
  return value;
}
} // namespace core
