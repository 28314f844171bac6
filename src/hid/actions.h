// The input actions of the game and the menus, with their name table.
#pragma once

#include "core/enumutil.h"

#include <cstdint>

// clang-format off
// One row per action: Row(Name, value, translation context, display text). The display text is shown on the controls
// screen and in on-screen hints, translated under its context: Left and MenuLeft both read "Left", but the contexts
// let a translation tell them apart.
#define QE_HID_ACTIONS(Row)                                                  \
  Row(Jump, 0, "Action", "Jump")                                             \
  Row(Walk, 1, "Action", "Walk")                                             \
  Row(Roll, 2, "Action", "Roll")                                             \
  Row(Action, 3, "Action", "Action")                                         \
  Row(FreeLook, 4, "Action", "Look")                                         \
  Row(Holster, 5, "Action", "Draw Weapon")                                   \
  Row(Menu, 6, "Action", "Inventory")                                        \
  Row(DrawPistols, 7, "Action", "Draw Pistols")                              \
  Row(DrawShotgun, 8, "Action", "Draw Shotgun")                              \
  Row(DrawUzis, 9, "Action", "Draw Uzis")                                    \
  Row(DrawMagnums, 10, "Action", "Draw Magnums")                             \
  Row(ConsumeSmallMedipack, 11, "Action", "Small Medipack")                  \
  Row(ConsumeLargeMedipack, 12, "Action", "Large Medipack")                  \
  Row(Save, 13, "Action", "Save")                                            \
  Row(Load, 14, "Action", "Load")                                            \
  Row(Left, 15, "Action", "Left")                                            \
  Row(Right, 16, "Action", "Right")                                          \
  Row(Forward, 17, "Action", "Run")                                          \
  Row(Backward, 18, "Action", "Back")                                        \
  Row(StepLeft, 19, "Action", "Step Left")                                   \
  Row(StepRight, 20, "Action", "Step Right")                                 \
  Row(CheatDive, 21, "Action", "Cheat Dive")                                 \
  Row(Screenshot, 22, "Action", "Screenshot")                                \
  Row(BugReport, 23, "Action", "Bug Report")                                 \
  Row(MenuLeft, 24, "MenuAction", "Left")                                    \
  Row(MenuRight, 25, "MenuAction", "Right")                                  \
  Row(MenuUp, 26, "MenuAction", "Up")                                        \
  Row(MenuDown, 27, "MenuAction", "Down")                                    \
  Row(PrevScreen, 28, "MenuAction", "Previous Tab/View")                     \
  Row(NextScreen, 29, "MenuAction", "Next Tab/View")                         \
  Row(PrimaryInteraction, 30, "MenuAction", "Select")                        \
  Row(SecondaryInteraction, 31, "MenuAction", "Secondary Action")            \
  Row(Return, 32, "MenuAction", "Return")
// clang-format on

namespace hid
{
template <typename E> struct EnumUtil;

// What a key, button or axis is mapped to; stored by name in the input mappings.
enum class Action : std::int32_t
{
  QE_HID_ACTIONS(QE_ENUM_ENUMERATOR)
};

namespace detail
{
inline constexpr core::EnumEntry<Action> actionNames[] = {QE_HID_ACTIONS(QE_ENUM_ENTRY)};
} // namespace detail

template <> struct EnumUtil<Action> : core::EnumNameTable<detail::actionNames, "Action">
{
};
} // namespace hid
