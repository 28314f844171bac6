// Player character animation state ids, with their name table.
#pragma once

#include "core/enumutil.h"

#include <cstdint>

// clang-format off
// One row per named state: Row(Name, value). The state machine handles 0 to 55; later states belong to later game
// generations and are only named.
#define QE_VESK_STATE_IDS(Row)      \
  Row(WalkForward, 0)               \
  Row(RunForward, 1)                \
  Row(Stop, 2)                      \
  Row(JumpForward, 3)               \
  Row(Pose, 4)                      \
  Row(RunBack, 5)                   \
  Row(TurnRightSlow, 6)             \
  Row(TurnLeftSlow, 7)              \
  Row(Death, 8)                     \
  Row(FreeFall, 9)                  \
  Row(Hang, 10)                     \
  Row(Reach, 11)                    \
  Row(Unknown12, 12)                \
  Row(UnderwaterStop, 13)           \
  Row(GrabToFall, 14)               \
  Row(JumpPrepare, 15)              \
  Row(WalkBackward, 16)             \
  Row(UnderwaterForward, 17)        \
  Row(UnderwaterInertia, 18)        \
  Row(Climbing, 19)                 \
  Row(TurnFast, 20)                 \
  Row(StepRight, 21)                \
  Row(StepLeft, 22)                 \
  Row(RollBackward, 23)             \
  Row(SlideForward, 24)             \
  Row(JumpBack, 25)                 \
  Row(JumpLeft, 26)                 \
  Row(JumpRight, 27)                \
  Row(JumpUp, 28)                   \
  Row(FallBackward, 29)             \
  Row(ShimmyLeft, 30)               \
  Row(ShimmyRight, 31)              \
  Row(SlideBackward, 32)            \
  Row(OnWaterStop, 33)              \
  Row(OnWaterForward, 34)           \
  Row(UnderwaterDiving, 35)         \
  Row(PushablePush, 36)             \
  Row(PushablePull, 37)             \
  Row(PushableGrab, 38)             \
  Row(PickUp, 39)                   \
  Row(SwitchDown, 40)               \
  Row(SwitchUp, 41)                 \
  Row(InsertKey, 42)                \
  Row(InsertPuzzle, 43)             \
  Row(WaterDeath, 44)               \
  Row(RollForward, 45)              \
  Row(BoulderDeath, 46)             \
  Row(OnWaterBackward, 47)          \
  Row(OnWaterLeft, 48)              \
  Row(OnWaterRight, 49)             \
  Row(UseMidas, 50)                 \
  Row(MidasDeath, 51)               \
  Row(SwandiveBegin, 52)            \
  Row(SwandiveEnd, 53)              \
  Row(Handstand, 54)                \
  Row(OnWaterExit, 55)              \
  Row(LadderIdle, 56)               \
  Row(LadderUp, 57)                 \
  Row(LadderLeft, 58)               \
  Row(LadderRight, 60)              \
  Row(LadderDown, 61)               \
  Row(WadeForward, 65)              \
  Row(UnderwaterTurnAround, 66)     \
  Row(FlarePickUp, 67)              \
  Row(JumpRoll, 68)                 \
  Row(ZiplineRide, 70)              \
  Row(CrouchIdle, 71)               \
  Row(CrouchRoll, 72)               \
  Row(Sprint, 73)                   \
  Row(SprintRoll, 74)               \
  Row(MonkeyswingIdle, 75)          \
  Row(MonkeyswingForward, 76)       \
  Row(MonkeyswingLeft, 77)          \
  Row(MonkeyswingRight, 78)         \
  Row(MonkeyswingTurnAround, 79)    \
  Row(CrawlIdle, 80)                \
  Row(CrawlForward, 81)             \
  Row(MonkeyswingTurnLeft, 82)      \
  Row(MonkeyswingTurnRight, 83)     \
  Row(CrawlTurnLeft, 84)            \
  Row(CrawlTurnRight, 85)           \
  Row(CrawlBackward, 86)            \
  Row(ClimbToCrawl, 87)             \
  Row(CrawlToClimb, 88)             \
  Row(MiscControl, 89)              \
  Row(RopeTurnLeft, 90)             \
  Row(RopeTurnRight, 91)            \
  Row(GiantButtonPush, 92)          \
  Row(TrapdoorFloorOpen, 93)        \
  Row(RoundHandle, 95)              \
  Row(CogWheel, 96)                 \
  Row(LeverSwitchPush, 97)          \
  Row(Hole, 98)                     \
  Row(PoleIdle, 99)                 \
  Row(PoleUp, 100)                  \
  Row(PoleDown, 101)                \
  Row(PoleTurnLeft, 102)            \
  Row(PoleTurnRight, 103)           \
  Row(Pulley, 104)                  \
  Row(CrouchTurnLeft, 105)          \
  Row(CrouchTurnRight, 106)         \
  Row(ClimbOuterCornerLeft, 107)    \
  Row(ClimbOuterCornerRight, 108)   \
  Row(ClimbInnerCornerLeft, 109)    \
  Row(ClimbInnerCornerRight, 110)   \
  Row(RopeIdle, 111)                \
  Row(RopeClimbUp, 112)             \
  Row(RopeClimbDown, 113)           \
  Row(RopeSwing, 114)               \
  Row(LadderToHands, 115)           \
  Row(PositionCorrector, 116)       \
  Row(DoubledoorsPush, 117)         \
  Row(Dozy, 118)                    \
  Row(TightropeIdle, 119)           \
  Row(TightropeTurnAround, 120)     \
  Row(TightropeForward, 121)        \
  Row(TightropeBalancingLeft, 122)  \
  Row(TightropeBalancingRight, 123) \
  Row(TightropeEnter, 124)          \
  Row(TightropeExit, 125)           \
  Row(DoveSwitch, 126)              \
  Row(TightropeRestoreBalance, 127) \
  Row(BarsSwing, 128)               \
  Row(BarsJump, 129)                \
  Row(RadioListening, 131)          \
  Row(RadioOff, 132)                \
  Row(PickUpFromChest, 137)
// clang-format on

namespace engine
{
// Declared only: EnumUtil is used through specializations such as the one at the end of this file,
// each of which gives an enum its names.
template <typename E> struct EnumUtil;

// The player character's animation states: current and goal state of the player model.
enum class VeskStateId : std::uint16_t
{
  // Every row of the list becomes one enumerator with its given value, stored in 16 bits. Values
  // without a row, such as 59, 62 to 64, 69, 94, 130 and 133 to 136, have no enumerator, though
  // casting a raw state number can still produce them.
  QE_VESK_STATE_IDS(QE_ENUM_ENUMERATOR)
};

namespace detail
{
// The names are built from the same list in the same row order, so enumerators and names cannot
// fall out of step; inline constexpr gives one table shared by every file that includes this
// header.
inline constexpr core::EnumEntry<VeskStateId> veskStateIdNames[] = {QE_VESK_STATE_IDS(QE_ENUM_ENTRY)};
} // namespace detail

// Lets EnumUtil<VeskStateId> look up the names in the table above, together with the enum's own
// name as a string, which the name table takes as its second argument.
template <> struct EnumUtil<VeskStateId> : core::EnumNameTable<detail::veskStateIdNames, "VeskStateId">
{
};
} // namespace engine
