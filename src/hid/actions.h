// The input actions of the game and the menus, with their name table.
#pragma once

#include "core/enumutil.h"
#include "core/i18nmarkers.h"

#include <cstdint>

// clang-format off
// One row per action: Row(Name, value, display text marked with its translation context, core::NC_). The display
// text is shown on the controls screen and in on-screen hints, translated under its context: Left and MenuLeft both
// read "Left", but the contexts let a translation tell them apart.
#define QE_HID_ACTIONS(Row)                                            \
  Row(Jump, 0, NC_("Action", "Jump"))                                  \
  Row(Walk, 1, NC_("Action", "Walk"))                                  \
  Row(Roll, 2, NC_("Action", "Roll"))                                  \
  Row(Action, 3, NC_("Action", "Action"))                              \
  Row(FreeLook, 4, NC_("Action", "Look"))                              \
  Row(Holster, 5, NC_("Action", "Draw Weapon"))                        \
  Row(Menu, 6, NC_("Action", "Inventory"))                             \
  Row(DrawPistols, 7, NC_("Action", "Draw Pistols"))                   \
  Row(DrawShotgun, 8, NC_("Action", "Draw Shotgun"))                   \
  Row(DrawUzis, 9, NC_("Action", "Draw Uzis"))                         \
  Row(DrawMagnums, 10, NC_("Action", "Draw Magnums"))                  \
  Row(ConsumeSmallMedipack, 11, NC_("Action", "Small Medipack"))       \
  Row(ConsumeLargeMedipack, 12, NC_("Action", "Large Medipack"))       \
  Row(Save, 13, NC_("Action", "Save"))                                 \
  Row(Load, 14, NC_("Action", "Load"))                                 \
  Row(Left, 15, NC_("Action", "Left"))                                 \
  Row(Right, 16, NC_("Action", "Right"))                               \
  Row(Forward, 17, NC_("Action", "Run"))                               \
  Row(Backward, 18, NC_("Action", "Back"))                             \
  Row(StepLeft, 19, NC_("Action", "Step Left"))                        \
  Row(StepRight, 20, NC_("Action", "Step Right"))                      \
  Row(CheatDive, 21, NC_("Action", "Cheat Dive"))                      \
  Row(Screenshot, 22, NC_("Action", "Screenshot"))                     \
  Row(BugReport, 23, NC_("Action", "Bug Report"))                      \
  Row(MenuLeft, 24, NC_("MenuAction", "Left"))                         \
  Row(MenuRight, 25, NC_("MenuAction", "Right"))                       \
  Row(MenuUp, 26, NC_("MenuAction", "Up"))                             \
  Row(MenuDown, 27, NC_("MenuAction", "Down"))                         \
  Row(PrevScreen, 28, NC_("MenuAction", "Previous Tab/View"))          \
  Row(NextScreen, 29, NC_("MenuAction", "Next Tab/View"))              \
  Row(PrimaryInteraction, 30, NC_("MenuAction", "Select"))             \
  Row(SecondaryInteraction, 31, NC_("MenuAction", "Secondary Action")) \
  Row(Return, 32, NC_("MenuAction", "Return"))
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
