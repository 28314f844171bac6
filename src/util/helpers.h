// Small helpers shared by the whole engine: required files, the game's
// length-times-sine arithmetic, 15-bit random numbers, the umlaut markup of
// the game's texts and the play-time text.
#pragma once

#include "core/angle.h"
#include "core/units.h"
#include "core/vec.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <glm/mat4x4.hpp>
#include <string>
#include <string_view>
#include <type_traits>

namespace util
{
// The path itself when it names an existing regular file; otherwise logs
// "Could not find required file <quoted path>" at fatal and throws
// std::runtime_error "required file not found". Errors other than "not found"
// while querying the file propagate as std::filesystem::filesystem_error (a
// core::FileFailure of core::FileOperation::Read).
std::filesystem::path ensureFileExists(const std::filesystem::path& path);

namespace detail
{
// s * float(d) truncated toward zero, except that products below -1/16384
// take one more unit: trunc(x - 1).
[[nodiscard]] inline core::Length scaleTrig(core::Length d, float s) noexcept
{
  float x = s * d.get<float>();
  if(x < -1.0f / 16384.0f)
    x -= 1.0f;
  return core::Length{static_cast<int32_t>(static_cast<int64_t>(x))};
}
} // namespace detail

// d * sin(a) by the game's rounding: sin(1024, -90 degrees) is -1025.
[[nodiscard]] inline core::Length sin(core::Length d, core::Angle a) noexcept
{
  return detail::scaleTrig(d, core::sin(a));
}

// d * cos(a) by the game's rounding: cos(1024, 180 degrees) is -1025.
[[nodiscard]] inline core::Length cos(core::Length d, core::Angle a) noexcept
{
  return detail::scaleTrig(d, core::cos(a));
}

// (sin(d, a), y, cos(d, a)): d along yaw a (0 faces +z, +90 degrees +x).
[[nodiscard]] inline core::GenericVec<core::Length> yawVector(core::Length d, core::Angle a, core::Length y) noexcept
{
  return {sin(d, a), y, cos(d, a)};
}

// p turned about the vertical axis by a; plain truncation toward zero.
[[nodiscard]] inline core::GenericVec<core::Length> rotateY(
  const core::GenericVec<core::Length>& p, core::Angle a) noexcept
{
  const float s = core::sin(a);
  const float c = core::cos(a);
  const auto x = p.x.get<float>();
  const auto z = p.z.get<float>();
  const auto toLength = [](float v)
  {
    return core::Length{static_cast<int32_t>(static_cast<int64_t>(v))};
  };
  return {toLength(s * z + c * x), p.y, toLength(c * z - s * x)};
}

// Element-wise m0 * (1 - bias) + m1 * bias; the bias is not clamped.
[[nodiscard]] inline glm::mat4 mix(const glm::mat4& m0, const glm::mat4& m1, float bias) noexcept
{
  glm::mat4 result;
  for(glm::length_t c = 0; c < 4; ++c)
    result[c] = m0[c] * (1.0f - bias) + m1[c] * bias;
  return result;
}

// Where rand15() draws from when not from the C library: a test installs
// one to script the draws. It must return 0..32767.
using Rand15Source = int (*)() noexcept;

namespace detail
{
inline Rand15Source rand15Source = nullptr;
} // namespace detail

// Installs the source of rand15() (null: the C library again) and returns the
// one it replaces. Main thread only, like every draw.
inline Rand15Source setRand15Source(Rand15Source source) noexcept
{
  const auto previous = detail::rand15Source;
  detail::rand15Source = source;
  return previous;
}

// 0..32767 from the C library's rand(); the program never seeds it.
[[nodiscard]] inline int rand15() noexcept
{
  if(detail::rand15Source != nullptr) [[unlikely]]
    return detail::rand15Source();
  return std::rand() % 32768;
}

// Whether a draw of rand15() falls below n: a chance of n in 32768.
[[nodiscard]] inline bool chance(int n) noexcept
{
  return rand15() < n;
}

// -16384..16383.
[[nodiscard]] inline int16_t rand15s() noexcept
{
  return static_cast<int16_t>(rand15() - 16384);
}

// float(bound) * float(rand15()) * 2^-15: 0 up to (not including) the bound,
// truncated toward zero for integer bounds.
template <typename T>
requires std::is_arithmetic_v<T>
[[nodiscard]] T rand15(T bound) noexcept
{
  return static_cast<T>(static_cast<float>(bound) * static_cast<float>(rand15()) / 32768.0f);
}

template <typename Unit, typename T> [[nodiscard]] qs::quantity<Unit, T> rand15(qs::quantity<Unit, T> bound) noexcept
{
  return qs::quantity<Unit, T>{rand15(bound.get())};
}

// float(bound) * float(rand15s()) * 2^-15: about -bound/2 .. bound/2.
template <typename T>
requires std::is_arithmetic_v<T>
[[nodiscard]] T rand15s(T bound) noexcept
{
  return static_cast<T>(static_cast<float>(bound) * static_cast<float>(rand15s()) / 32768.0f);
}

template <typename Unit, typename T> [[nodiscard]] qs::quantity<Unit, T> rand15s(qs::quantity<Unit, T> bound) noexcept
{
  return qs::quantity<Unit, T>{rand15s(bound.get())};
}

// The game's markup to UTF-8: "~A" and friends become the umlauts, "=" the
// sharp s. Any other letter after "~" is kept with a warning; a trailing "~"
// is dropped.
[[nodiscard]] std::string replaceUmlautMarkers(std::string_view text);

// Latin-1 umlauts and sharp s to the game's markup, for the bitmap font.
[[nodiscard]] std::string toUmlautMarkers(std::string_view text);

// "59:59" below an hour, "1:00:00" from an hour on, through the translated
// formats "%1$02d:%2$02d" and "%1%:%2$02d:%3$02d".
[[nodiscard]] std::string formatPlayTime(int32_t seconds);
} // namespace util
