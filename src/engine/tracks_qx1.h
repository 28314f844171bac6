// Soundtrack ids of the first game, with their name table.
#pragma once

#include "core/enumutil.h"

#include <cstdint>

// clang-format off
// One row per soundtrack track: Row(Name, value). 0 and 1 have no name.
#define QE_QX1_TRACK_IDS(Row) \
  Row(MainTheme, 2)           \
  Row(Poseidon, 3)            \
  Row(MainThemeShort, 4)      \
  Row(Ambience0, 5)           \
  Row(Thor, 6)                \
  Row(Ilvacor, 7)             \
  Row(Danger, 8)              \
  Row(Stairs, 9)              \
  Row(Midas, 10)              \
  Row(Level, 11)              \
  Row(Hmm, 12)                \
  Row(Secret, 13)             \
  Row(BigSecret, 14)          \
  Row(Vandrels, 15)           \
  Row(Wolf, 16)               \
  Row(Awe, 17)                \
  Row(Gods, 18)               \
  Row(MainThemeReprise, 19)   \
  Row(Mummy, 20)              \
  Row(MidasReprise, 21)       \
  Row(Cutscene1, 22)          \
  Row(Cutscene2, 23)          \
  Row(Cutscene3, 24)          \
  Row(Cutscene4, 25)          \
  Row(VeskTalk0, 26)          \
  Row(VeskTalk1, 27)          \
  Row(VeskTalk2, 28)          \
  Row(VeskTalk3, 29)          \
  Row(VeskTalk4, 30)          \
  Row(VeskTalk5, 31)          \
  Row(VeskTalk6, 32)          \
  Row(VeskTalk7, 33)          \
  Row(VeskTalk8, 34)          \
  Row(VeskTalk9, 35)          \
  Row(VeskTalk10, 36)         \
  Row(VeskTalk11, 37)         \
  Row(VeskTalk12, 38)         \
  Row(VeskTalk13, 39)         \
  Row(VeskTalk14, 40)         \
  Row(VeskTalk15, 41)         \
  Row(VeskTalk16, 42)         \
  Row(VeskTalk17, 43)         \
  Row(VeskTalk18, 44)         \
  Row(VeskTalk19, 45)         \
  Row(VeskTalk20, 46)         \
  Row(VeskTalk21, 47)         \
  Row(VeskTalk22, 48)         \
  Row(VeskTalk23, 49)         \
  Row(VeskTalk24, 50)         \
  Row(VeskTalk25, 51)         \
  Row(VeskTalk26, 52)         \
  Row(VeskTalk27, 53)         \
  Row(VeskTalk28, 54)         \
  Row(VeskTalk29, 55)         \
  Row(VeskTalk30, 56)         \
  Row(Ambience1, 57)          \
  Row(Ambience2, 58)          \
  Row(Ambience3, 59)          \
  Row(Ambience4, 60)          \
  Row(Sentinel, 61)
// clang-format on

namespace engine
{
// Declares the primary template only, so the specialization below can be written without its
// definition.
template <typename E> struct EnumUtil;

// The soundtrack's tracks, keyed by the game flow's track table and the floor data's track triggers.
enum class QX1TrackId : std::int32_t
{
  // Each row becomes one enumerator with the value written in the row, so a value is fixed by its
  // row and not by where the row stands in the list.
  QE_QX1_TRACK_IDS(QE_ENUM_ENUMERATOR)
};

namespace detail
{
// Built from the same row list as the enum, so every enumerator has exactly one entry and adding a
// row updates both; entries keep the rows' order.
inline constexpr core::EnumEntry<QX1TrackId> qx1TrackIdNames[] = {QE_QX1_TRACK_IDS(QE_ENUM_ENTRY)};
} // namespace detail

// The specialization has no members of its own: everything comes from core::EnumNameTable, given
// the table above and the type's name as a string.
template <> struct EnumUtil<QX1TrackId> : core::EnumNameTable<detail::qx1TrackIdNames, "QX1TrackId">
{
};
} // namespace engine
