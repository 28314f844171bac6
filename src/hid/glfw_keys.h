// Keyboard keys (GLFW's key codes), with their name table.
#pragma once

#include "core/enumutil.h"
#include "core/i18nmarkers.h"

#include <cstdint>

// clang-format off
// One row per key GLFW names: Row(Name, key code, display text). Names are GLFW's key names in UpperCamelCase, with
// Num0 to Num9 for the digits and the prefix Kp on the keypad. The display text is what the controls screen shows,
// translated under its context where it is marked (core::NC_); digits and function keys are never translated. Mind
// the brackets ("<", ">") and the grave accent ("( "), which do not show their own character.
#define QE_GLFW_KEYS(Row)                               \
  Row(Space, 32, NC_("Keyboard|Key", "Space"))          \
  Row(Apostrophe, 39, NC_("Keyboard|Key", "'"))         \
  Row(Comma, 44, NC_("Keyboard|Key", ","))              \
  Row(Minus, 45, NC_("Keyboard|Key", "-"))              \
  Row(Period, 46, NC_("Keyboard|Key", "."))             \
  Row(Slash, 47, NC_("Keyboard|Key", "/"))              \
  Row(Num0, 48, "0")                                    \
  Row(Num1, 49, "1")                                    \
  Row(Num2, 50, "2")                                    \
  Row(Num3, 51, "3")                                    \
  Row(Num4, 52, "4")                                    \
  Row(Num5, 53, "5")                                    \
  Row(Num6, 54, "6")                                    \
  Row(Num7, 55, "7")                                    \
  Row(Num8, 56, "8")                                    \
  Row(Num9, 57, "9")                                    \
  Row(Semicolon, 59, NC_("Keyboard|Key", ";"))          \
  Row(Equal, 61, NC_("Keyboard|Key", "Equal"))          \
  Row(A, 65, NC_("Keyboard|Key", "A"))                  \
  Row(B, 66, NC_("Keyboard|Key", "B"))                  \
  Row(C, 67, NC_("Keyboard|Key", "C"))                  \
  Row(D, 68, NC_("Keyboard|Key", "D"))                  \
  Row(E, 69, NC_("Keyboard|Key", "E"))                  \
  Row(F, 70, NC_("Keyboard|Key", "F"))                  \
  Row(G, 71, NC_("Keyboard|Key", "G"))                  \
  Row(H, 72, NC_("Keyboard|Key", "H"))                  \
  Row(I, 73, NC_("Keyboard|Key", "I"))                  \
  Row(J, 74, NC_("Keyboard|Key", "J"))                  \
  Row(K, 75, NC_("Keyboard|Key", "K"))                  \
  Row(L, 76, NC_("Keyboard|Key", "L"))                  \
  Row(M, 77, NC_("Keyboard|Key", "M"))                  \
  Row(N, 78, NC_("Keyboard|Key", "N"))                  \
  Row(O, 79, NC_("Keyboard|Key", "O"))                  \
  Row(P, 80, NC_("Keyboard|Key", "P"))                  \
  Row(Q, 81, NC_("Keyboard|Key", "Q"))                  \
  Row(R, 82, NC_("Keyboard|Key", "R"))                  \
  Row(S, 83, NC_("Keyboard|Key", "S"))                  \
  Row(T, 84, NC_("Keyboard|Key", "T"))                  \
  Row(U, 85, NC_("Keyboard|Key", "U"))                  \
  Row(V, 86, NC_("Keyboard|Key", "V"))                  \
  Row(W, 87, NC_("Keyboard|Key", "W"))                  \
  Row(X, 88, NC_("Keyboard|Key", "X"))                  \
  Row(Y, 89, NC_("Keyboard|Key", "Y"))                  \
  Row(Z, 90, NC_("Keyboard|Key", "Z"))                  \
  Row(LeftBracket, 91, NC_("Keyboard|Key", "<"))        \
  Row(Backslash, 92, NC_("Keyboard|Key", "\\"))         \
  Row(RightBracket, 93, NC_("Keyboard|Key", ">"))       \
  Row(GraveAccent, 96, NC_("Keyboard|Key", "( "))       \
  Row(World1, 161, NC_("Keyboard|Key", "World1"))       \
  Row(World2, 162, NC_("Keyboard|Key", "World2"))       \
  Row(Escape, 256, NC_("Keyboard|Key", "Esc"))          \
  Row(Enter, 257, NC_("Keyboard|Key", "Ret"))           \
  Row(Tab, 258, NC_("Keyboard|Key", "Tab"))             \
  Row(Backspace, 259, NC_("Keyboard|Key", "Bksp"))      \
  Row(Insert, 260, NC_("Keyboard|Key", "Ins"))          \
  Row(Delete, 261, NC_("Keyboard|Key", "Del"))          \
  Row(Right, 262, NC_("Keyboard|Key", "Right"))         \
  Row(Left, 263, NC_("Keyboard|Key", "Left"))           \
  Row(Down, 264, NC_("Keyboard|Key", "Down"))           \
  Row(Up, 265, NC_("Keyboard|Key", "Up"))               \
  Row(PageUp, 266, NC_("Keyboard|Key", "PgUp"))         \
  Row(PageDown, 267, NC_("Keyboard|Key", "PgDn"))       \
  Row(Home, 268, NC_("Keyboard|Key", "Home"))           \
  Row(End, 269, NC_("Keyboard|Key", "End"))             \
  Row(CapsLock, 280, NC_("Keyboard|Key", "CapsLk"))     \
  Row(ScrollLock, 281, NC_("Keyboard|Key", "ScrlLk"))   \
  Row(NumLock, 282, NC_("Keyboard|Key", "NmLk"))        \
  Row(PrintScreen, 283, NC_("Keyboard|Key", "PrtScrn")) \
  Row(Pause, 284, NC_("Keyboard|Key", "Pause"))         \
  Row(F1, 290, "F1")                                    \
  Row(F2, 291, "F2")                                    \
  Row(F3, 292, "F3")                                    \
  Row(F4, 293, "F4")                                    \
  Row(F5, 294, "F5")                                    \
  Row(F6, 295, "F6")                                    \
  Row(F7, 296, "F7")                                    \
  Row(F8, 297, "F8")                                    \
  Row(F9, 298, "F9")                                    \
  Row(F10, 299, "F10")                                  \
  Row(F11, 300, "F11")                                  \
  Row(F12, 301, "F12")                                  \
  Row(F13, 302, "F13")                                  \
  Row(F14, 303, "F14")                                  \
  Row(F15, 304, "F15")                                  \
  Row(F16, 305, "F16")                                  \
  Row(F17, 306, "F17")                                  \
  Row(F18, 307, "F18")                                  \
  Row(F19, 308, "F19")                                  \
  Row(F20, 309, "F20")                                  \
  Row(F21, 310, "F21")                                  \
  Row(F22, 311, "F22")                                  \
  Row(F23, 312, "F23")                                  \
  Row(F24, 313, "F24")                                  \
  Row(F25, 314, "F25")                                  \
  Row(Kp0, 320, NC_("Keyboard|Key", "Pad0"))            \
  Row(Kp1, 321, NC_("Keyboard|Key", "Pad1"))            \
  Row(Kp2, 322, NC_("Keyboard|Key", "Pad2"))            \
  Row(Kp3, 323, NC_("Keyboard|Key", "Pad3"))            \
  Row(Kp4, 324, NC_("Keyboard|Key", "Pad4"))            \
  Row(Kp5, 325, NC_("Keyboard|Key", "Pad5"))            \
  Row(Kp6, 326, NC_("Keyboard|Key", "Pad6"))            \
  Row(Kp7, 327, NC_("Keyboard|Key", "Pad7"))            \
  Row(Kp8, 328, NC_("Keyboard|Key", "Pad8"))            \
  Row(Kp9, 329, NC_("Keyboard|Key", "Pad9"))            \
  Row(KpDecimal, 330, NC_("Keyboard|Key", "Pad."))      \
  Row(KpDivide, 331, NC_("Keyboard|Key", "Pad/"))       \
  Row(KpMultiply, 332, NC_("Keyboard|Key", "Padx"))     \
  Row(KpSubtract, 333, NC_("Keyboard|Key", "Pad-"))     \
  Row(KpAdd, 334, NC_("Keyboard|Key", "Pad+"))          \
  Row(KpEnter, 335, NC_("Keyboard|Key", "PadEnter"))    \
  Row(KpEqual, 336, NC_("Keyboard|Key", "PadEq"))       \
  Row(LeftShift, 340, NC_("Keyboard|Key", "Shift"))     \
  Row(LeftControl, 341, NC_("Keyboard|Key", "Ctrl"))    \
  Row(LeftAlt, 342, NC_("Keyboard|Key", "Alt"))         \
  Row(LeftSuper, 343, NC_("Keyboard|Key", "Super"))     \
  Row(RightShift, 344, NC_("Keyboard|Key", "RShift"))   \
  Row(RightControl, 345, NC_("Keyboard|Key", "RCtrl"))  \
  Row(RightAlt, 346, NC_("Keyboard|Key", "RAlt"))       \
  Row(RightSuper, 347, NC_("Keyboard|Key", "RSuper"))   \
  Row(Menu, 348, NC_("Keyboard|Key", "Menu"))
// clang-format on

namespace hid
{
// Declared, not defined, in this header; GlfwKey gets its behaviour from the explicit
// specialization below. The headers for actions, axes and gamepad buttons repeat the same
// declaration. A class template may be declared any number of times as long as the declarations
// agree, so any mix of these headers can be included together.
template <typename E> struct EnumUtil;

// A keyboard key; values equal GLFW's key codes, stored by name in the input mappings.
enum class GlfwKey : std::int32_t
{
  // Each row of QE_GLFW_KEYS becomes one enumerator named by the row, with its key code as its
  // value, so a code from GLFW can be cast straight to GlfwKey. The printable keys use the ASCII
  // code of their unshifted US character: A is 65, Num0 is 48 and Slash is 47. The other keys
  // start at 256 with Escape. The codes are not contiguous; nothing sits at 33 to 38 or at 97 to
  // 160, for example. A cast from such a code yields a GlfwKey that has no row and therefore no
  // name.
  QE_GLFW_KEYS(QE_ENUM_ENUMERATOR)
};

namespace detail
{
// Built from the same rows as the enumerators, with one entry per row, so the enum and the table
// cannot fall out of step; a new key needs only one new row in QE_GLFW_KEYS. As an inline
// constexpr variable, the array is a single object in every translation unit and is complete at
// compile time, which lets it serve as a template argument below. Its entries follow the order of
// the rows, which is ascending key code.
inline constexpr core::EnumEntry<GlfwKey> keyNames[] = {QE_GLFW_KEYS(QE_ENUM_ENTRY)};
} // namespace detail

// Hands the table and the label "GlfwKey" to core::EnumNameTable. The body is empty, so everything
// EnumUtil<GlfwKey> offers comes from that base. Because keyNames is one object in every
// translation unit, this specialization names the same base type everywhere. Input mappings store
// keys by name, so renaming a row changes the name under which that key is stored.
template <> struct EnumUtil<GlfwKey> : core::EnumNameTable<detail::keyNames, "GlfwKey">
{
};
} // namespace hid
