// Gamepad axes (GLFW's gamepad axis indices) and axis directions, with their name tables.
#pragma once

#include "core/enumutil.h"

#include <cstdint>

// clang-format off
#define QE_GLFW_AXES(Row)                                                    \
  Row(LeftX, 0)                                                              \
  Row(LeftY, 1)                                                              \
  Row(RightX, 2)                                                             \
  Row(RightY, 3)                                                             \
  Row(LeftTrigger, 4)                                                        \
  Row(RightTrigger, 5)

#define QE_GLFW_AXIS_DIRS(Row)                                               \
  Row(Positive, 0)                                                           \
  Row(Negative, 1)
// clang-format on

namespace hid
{
template <typename E> struct EnumUtil;

// A gamepad axis; values equal GLFW's codes.
enum class GlfwAxis : std::int32_t
{
  QE_GLFW_AXES(QE_ENUM_ENUMERATOR)
};

// The half of an axis' range that an input mapping reacts to.
enum class GlfwAxisDir : std::int32_t
{
  QE_GLFW_AXIS_DIRS(QE_ENUM_ENUMERATOR)
};

namespace detail
{
inline constexpr core::EnumEntry<GlfwAxis> axisNames[] = {QE_GLFW_AXES(QE_ENUM_ENTRY)};
inline constexpr core::EnumEntry<GlfwAxisDir> axisDirNames[] = {QE_GLFW_AXIS_DIRS(QE_ENUM_ENTRY)};
} // namespace detail

template <> struct EnumUtil<GlfwAxis> : core::EnumNameTable<detail::axisNames, "GlfwAxis">
{
};

template <> struct EnumUtil<GlfwAxisDir> : core::EnumNameTable<detail::axisDirNames, "GlfwAxisDir">
{
};
} // namespace hid
