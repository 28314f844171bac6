// Keyboard keys (GLFW's key codes), with their name table.
#pragma once

#include "core/enumutil.h"

#include <cstdint>

// clang-format off
// One row per key GLFW names: Row(Name, key code, Translated or Untranslated, display text). Names are GLFW's key
// names in UpperCamelCase, with Num0 to Num9 for the digits and the prefix Kp on the keypad. The display text is what
// the controls screen shows; digits and function keys are never translated. Mind the brackets ("<", ">") and the grave
// accent ("( "), which do not show their own character.
#define QE_GLFW_KEYS(Row)                      \
  Row(Space, 32, Translated, "Space")          \
  Row(Apostrophe, 39, Translated, "'")         \
  Row(Comma, 44, Translated, ",")              \
  Row(Minus, 45, Translated, "-")              \
  Row(Period, 46, Translated, ".")             \
  Row(Slash, 47, Translated, "/")              \
  Row(Num0, 48, Untranslated, "0")             \
  Row(Num1, 49, Untranslated, "1")             \
  Row(Num2, 50, Untranslated, "2")             \
  Row(Num3, 51, Untranslated, "3")             \
  Row(Num4, 52, Untranslated, "4")             \
  Row(Num5, 53, Untranslated, "5")             \
  Row(Num6, 54, Untranslated, "6")             \
  Row(Num7, 55, Untranslated, "7")             \
  Row(Num8, 56, Untranslated, "8")             \
  Row(Num9, 57, Untranslated, "9")             \
  Row(Semicolon, 59, Translated, ";")          \
  Row(Equal, 61, Translated, "Equal")          \
  Row(A, 65, Translated, "A")                  \
  Row(B, 66, Translated, "B")                  \
  Row(C, 67, Translated, "C")                  \
  Row(D, 68, Translated, "D")                  \
  Row(E, 69, Translated, "E")                  \
  Row(F, 70, Translated, "F")                  \
  Row(G, 71, Translated, "G")                  \
  Row(H, 72, Translated, "H")                  \
  Row(I, 73, Translated, "I")                  \
  Row(J, 74, Translated, "J")                  \
  Row(K, 75, Translated, "K")                  \
  Row(L, 76, Translated, "L")                  \
  Row(M, 77, Translated, "M")                  \
  Row(N, 78, Translated, "N")                  \
  Row(O, 79, Translated, "O")                  \
  Row(P, 80, Translated, "P")                  \
  Row(Q, 81, Translated, "Q")                  \
  Row(R, 82, Translated, "R")                  \
  Row(S, 83, Translated, "S")                  \
  Row(T, 84, Translated, "T")                  \
  Row(U, 85, Translated, "U")                  \
  Row(V, 86, Translated, "V")                  \
  Row(W, 87, Translated, "W")                  \
  Row(X, 88, Translated, "X")                  \
  Row(Y, 89, Translated, "Y")                  \
  Row(Z, 90, Translated, "Z")                  \
  Row(LeftBracket, 91, Translated, "<")        \
  Row(Backslash, 92, Translated, "\\")         \
  Row(RightBracket, 93, Translated, ">")       \
  Row(GraveAccent, 96, Translated, "( ")       \
  Row(World1, 161, Translated, "World1")       \
  Row(World2, 162, Translated, "World2")       \
  Row(Escape, 256, Translated, "Esc")          \
  Row(Enter, 257, Translated, "Ret")           \
  Row(Tab, 258, Translated, "Tab")             \
  Row(Backspace, 259, Translated, "Bksp")      \
  Row(Insert, 260, Translated, "Ins")          \
  Row(Delete, 261, Translated, "Del")          \
  Row(Right, 262, Translated, "Right")         \
  Row(Left, 263, Translated, "Left")           \
  Row(Down, 264, Translated, "Down")           \
  Row(Up, 265, Translated, "Up")               \
  Row(PageUp, 266, Translated, "PgUp")         \
  Row(PageDown, 267, Translated, "PgDn")       \
  Row(Home, 268, Translated, "Home")           \
  Row(End, 269, Translated, "End")             \
  Row(CapsLock, 280, Translated, "CapsLk")     \
  Row(ScrollLock, 281, Translated, "ScrlLk")   \
  Row(NumLock, 282, Translated, "NmLk")        \
  Row(PrintScreen, 283, Translated, "PrtScrn") \
  Row(Pause, 284, Translated, "Pause")         \
  Row(F1, 290, Untranslated, "F1")             \
  Row(F2, 291, Untranslated, "F2")             \
  Row(F3, 292, Untranslated, "F3")             \
  Row(F4, 293, Untranslated, "F4")             \
  Row(F5, 294, Untranslated, "F5")             \
  Row(F6, 295, Untranslated, "F6")             \
  Row(F7, 296, Untranslated, "F7")             \
  Row(F8, 297, Untranslated, "F8")             \
  Row(F9, 298, Untranslated, "F9")             \
  Row(F10, 299, Untranslated, "F10")           \
  Row(F11, 300, Untranslated, "F11")           \
  Row(F12, 301, Untranslated, "F12")           \
  Row(F13, 302, Untranslated, "F13")           \
  Row(F14, 303, Untranslated, "F14")           \
  Row(F15, 304, Untranslated, "F15")           \
  Row(F16, 305, Untranslated, "F16")           \
  Row(F17, 306, Untranslated, "F17")           \
  Row(F18, 307, Untranslated, "F18")           \
  Row(F19, 308, Untranslated, "F19")           \
  Row(F20, 309, Untranslated, "F20")           \
  Row(F21, 310, Untranslated, "F21")           \
  Row(F22, 311, Untranslated, "F22")           \
  Row(F23, 312, Untranslated, "F23")           \
  Row(F24, 313, Untranslated, "F24")           \
  Row(F25, 314, Untranslated, "F25")           \
  Row(Kp0, 320, Translated, "Pad0")            \
  Row(Kp1, 321, Translated, "Pad1")            \
  Row(Kp2, 322, Translated, "Pad2")            \
  Row(Kp3, 323, Translated, "Pad3")            \
  Row(Kp4, 324, Translated, "Pad4")            \
  Row(Kp5, 325, Translated, "Pad5")            \
  Row(Kp6, 326, Translated, "Pad6")            \
  Row(Kp7, 327, Translated, "Pad7")            \
  Row(Kp8, 328, Translated, "Pad8")            \
  Row(Kp9, 329, Translated, "Pad9")            \
  Row(KpDecimal, 330, Translated, "Pad.")      \
  Row(KpDivide, 331, Translated, "Pad/")       \
  Row(KpMultiply, 332, Translated, "Padx")     \
  Row(KpSubtract, 333, Translated, "Pad-")     \
  Row(KpAdd, 334, Translated, "Pad+")          \
  Row(KpEnter, 335, Translated, "PadEnter")    \
  Row(KpEqual, 336, Translated, "PadEq")       \
  Row(LeftShift, 340, Translated, "Shift")     \
  Row(LeftControl, 341, Translated, "Ctrl")    \
  Row(LeftAlt, 342, Translated, "Alt")         \
  Row(LeftSuper, 343, Translated, "Super")     \
  Row(RightShift, 344, Translated, "RShift")   \
  Row(RightControl, 345, Translated, "RCtrl")  \
  Row(RightAlt, 346, Translated, "RAlt")       \
  Row(RightSuper, 347, Translated, "RSuper")   \
  Row(Menu, 348, Translated, "Menu")
// clang-format on

namespace hid
{
template <typename E> struct EnumUtil;

// A keyboard key; values equal GLFW's key codes, stored by name in the input mappings.
enum class GlfwKey : std::int32_t
{
  QE_GLFW_KEYS(QE_ENUM_ENUMERATOR)
};

namespace detail
{
inline constexpr core::EnumEntry<GlfwKey> keyNames[] = {QE_GLFW_KEYS(QE_ENUM_ENTRY)};
} // namespace detail

template <> struct EnumUtil<GlfwKey> : core::EnumNameTable<detail::keyNames, "GlfwKey">
{
};
} // namespace hid
