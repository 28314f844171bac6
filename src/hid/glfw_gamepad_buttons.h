// Gamepad buttons (GLFW's gamepad button indices), with their name table.
#pragma once

#include "core/enumutil.h"
#include "core/i18nmarkers.h"

#include <cstdint>

// clang-format off
// One row per button: Row(Name, value, icon glyph, word). The button is shown as the glyph of the game's bitmap font
// (see hid::makeButtonIconText), followed by the word translated under its context (core::NC_) where the row has one.
#define QE_GLFW_GAMEPAD_BUTTONS(Row)                               \
  Row(A, 0, 95, "")               /* '_' */                        \
  Row(B, 1, 94, "")               /* '^' */                        \
  Row(X, 2, 96, "")               /* '`' */                        \
  Row(Y, 3, 93, "")               /* ']' */                        \
  Row(LeftBumper, 4, 97, "")      /* 'a' */                        \
  Row(RightBumper, 5, 98, "")     /* 'b' */                        \
  Row(Back, 6, 92, NC_("Gamepad|Button", "Back"))        /* '\' */ \
  Row(Start, 7, 92, NC_("Gamepad|Button", "Start"))                \
  Row(Guide, 8, 92, NC_("Gamepad|Button", "Guide"))                \
  Row(LeftThumb, 9, 92, NC_("Gamepad|Button", "LThumb"))           \
  Row(RightThumb, 10, 92, NC_("Gamepad|Button", "RThumb"))         \
  Row(DPadUp, 11, 107, "")        /* 'k' */                        \
  Row(DPadRight, 12, 109, "")     /* 'm' */                        \
  Row(DPadDown, 13, 106, "")      /* 'j' */                        \
  Row(DPadLeft, 14, 108, "")      /* 'l' */
// clang-format on

namespace hid
{
template <typename E> struct EnumUtil;

// A gamepad button; values equal GLFW's codes, stored by name in the input mappings and "buttons.yaml".
enum class GlfwGamepadButton : std::int32_t
{
  QE_GLFW_GAMEPAD_BUTTONS(QE_ENUM_ENUMERATOR)
};

namespace detail
{
inline constexpr core::EnumEntry<GlfwGamepadButton> gamepadButtonNames[] = {QE_GLFW_GAMEPAD_BUTTONS(QE_ENUM_ENTRY)};
} // namespace detail

template <> struct EnumUtil<GlfwGamepadButton> : core::EnumNameTable<detail::gamepadButtonNames, "GlfwGamepadButton">
{
};
} // namespace hid
