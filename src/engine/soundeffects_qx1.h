// Sound effect ids of the first game, with their name table.
#pragma once

#include "core/enumutil.h"

#include <cstdint>

// clang-format off
// One row per named sound effect: Row(Name, value). The spoken lines VeskTalk0 to VeskTalk31 are numbered differently
// from the soundtrack's.
#define QE_QX1_SOUND_EFFECTS(Row)   \
  Row(VeskFootstep, 0)              \
  Row(VeskGrunt, 1)                 \
  Row(VeskNo, 2)                    \
  Row(VeskSliding, 3)               \
  Row(VeskLanding, 4)               \
  Row(VeskHut, 5)                   \
  Row(VeskDrawWeapon, 6)            \
  Row(VeskHolster, 7)               \
  Row(VeskShootPistols, 8)          \
  Row(VeskHolsterWeapons, 9)        \
  Row(Ricochet, 10)                 \
  Row(BearGrowl, 11)                \
  Row(HeavyThump, 12)               \
  Row(Snarl1, 13)                   \
  Row(Snarl2, 14)                   \
  Row(BearHurt, 16)                 \
  Row(BearHowl, 18)                 \
  Row(WolfGrowl, 19)                \
  Row(WolfHurt, 20)                 \
  Row(WolfWhimper, 22)              \
  Row(WolfSnarl, 24)                \
  Row(WolfBiting, 25)               \
  Row(VeskGruntPullUp, 26)          \
  Row(VeskOof, 27)                  \
  Row(VeskShimmy, 28)               \
  Row(VeskHutJump, 29)              \
  Row(VeskScream, 30)               \
  Row(VeskHurt, 31)                 \
  Row(VeskRoll, 32)                 \
  Row(VeskFallIntoWater, 33)        \
  Row(VeskWaterSplash, 34)          \
  Row(VeskDiving, 35)               \
  Row(VeskCatchingAir, 36)          \
  Row(VeskUnderwaterGurgle, 37)     \
  Row(VeskPullingLever, 38)         \
  Row(VeskInsertingKey, 39)         \
  Row(VeskInsertingPuzzle, 40)      \
  Row(VeskDying1, 41)               \
  Row(VeskDying2, 42)               \
  Row(VeskShootUzis, 43)            \
  Row(CowboyShoot, 44)              \
  Row(VeskShootShotgun, 45)         \
  Row(VeskPushBlockStart, 46)       \
  Row(VeskPushBlock, 47)            \
  Row(EmptyAmmo, 48)                \
  Row(BulletHitsVesk, 50)           \
  Row(VeskPullBlockStart, 51)       \
  Row(VeskSwimming, 52)             \
  Row(BonesBreaking, 53)            \
  Row(VeskGrabLedge, 54)            \
  Row(VeskOomph, 55)                \
  Row(VeskFootstepShimmy, 56)       \
  Row(MetalSwitchReset, 57)         \
  Row(BatChirp, 58)                 \
  Row(BatWingFlap, 59)              \
  Row(UnderwaterAmbience, 60)       \
  Row(UnderwaterSwitchPull, 61)     \
  Row(BlockSliding, 63)             \
  Row(DoorOpenClose, 64)            \
  Row(Swinging, 65)                 \
  Row(CollapsibleFloor, 66)         \
  Row(CollapsibleFloorBreaking, 67) \
  Row(CollapsibleFloorSettling, 68) \
  Row(TRexGrowl, 69)                \
  Row(BigFloorImpact, 70)           \
  Row(TRexRoar, 71)                 \
  Row(TRexBiting, 72)               \
  Row(RaptorHowl, 73)               \
  Row(RaptorBiting, 74)             \
  Row(RaptorFootstep, 75)           \
  Row(MummyGroan, 76)               \
  Row(DravikFiring, 77)             \
  Row(HighPitchedFlyby, 78)         \
  Row(WaterFlow1, 79)               \
  Row(WaterFlow2, 80)               \
  Row(WaterFlow3, 81)               \
  Row(RollingDoor, 82)              \
  Row(Thump, 83)                    \
  Row(Cogs, 84)                     \
  Row(LionHurt, 85)                 \
  Row(LionBiting, 86)               \
  Row(LionSnarl, 87)                \
  Row(LionDying, 88)                \
  Row(GorillaFootstep, 89)          \
  Row(GorillaPantHoot, 90)          \
  Row(GorillaDying, 91)             \
  Row(CrocodileWalking, 92)         \
  Row(CrocodileBiting, 93)          \
  Row(RatRunning, 94)               \
  Row(RatHurt, 95)                  \
  Row(RatBiting, 96)                \
  Row(RatDying, 97)                 \
  Row(Chatter, 98)                  \
  Row(Explosion, 99)                \
  Row(GorillaHowl, 100)             \
  Row(GorillaGrunt, 101)            \
  Row(CrocodileDying, 102)          \
  Row(Clatter, 103)                 \
  Row(ShrapnelExplosion, 104)       \
  Row(MenuMove, 108)                \
  Row(MenuHome, 109)                \
  Row(LowTone, 110)                 \
  Row(MenuOptionPopup, 111)         \
  Row(MenuOptionEscape, 112)        \
  Row(MenuOptionSelectCompass, 113) \
  Row(MenuOptionSelectWeapon, 114)  \
  Row(MenuGamePageTurn, 115)        \
  Row(VeskSigh, 116)                \
  Row(GlassyFlow, 117)              \
  Row(FlowingAir, 118)              \
  Row(Clank, 119)                   \
  Row(MutantFootstep1, 120)         \
  Row(MutantAttack1, 121)           \
  Row(MutantAttack2, 122)           \
  Row(MutantShootingBullet, 123)    \
  Row(MutantShootingFireball, 124)  \
  Row(MutantWingFlap, 125)          \
  Row(MutantFootstep, 126)          \
  Row(SlammingDoorClank, 127)       \
  Row(SlammingDoorScrape, 128)      \
  Row(SkateboardRoll, 129)          \
  Row(SkateboardScrape, 130)        \
  Row(SkateboardKidShooting, 131)   \
  Row(SkateboardKidHurt, 132)       \
  Row(SkateboardStart, 133)         \
  Row(SkateboardKidHelp, 134)       \
  Row(BodyFall, 135)                \
  Row(GiantMutantDrop, 136)         \
  Row(GiantMutantAttack1, 137)      \
  Row(GiantMutantAttack2, 138)      \
  Row(GiantMutantDying, 139)        \
  Row(GiantMutantArmSwing, 140)     \
  Row(GiantMutantRolling, 141)      \
  Row(TorsoBossHurt, 142)           \
  Row(CentaurMutantWalking, 143)    \
  Row(CentaurMutantNeigh, 144)      \
  Row(VeskSpikeDeath, 145)          \
  Row(VeskBurningDeath, 146)        \
  Row(Boulder, 147)                 \
  Row(UnderwaterBubble, 148)        \
  Row(ChoppyWater, 149)             \
  Row(Burning, 150)                 \
  Row(DartgunShoot, 151)            \
  Row(MetalDoorSlam, 152)           \
  Row(MetalDoorMove, 153)           \
  Row(ScionMachine, 154)            \
  Row(LowHum, 155)                  \
  Row(CowboyDying, 156)             \
  Row(Scumpsucker, 157)             \
  Row(DravikDamn, 158)              \
  Row(UAhh, 159)                    \
  Row(UhAhUh, 160)                  \
  Row(HeavyDoorSlam, 161)           \
  Row(HeavyDoorMove, 162)           \
  Row(MutantEggBubbling, 163)       \
  Row(MutantEggHatching, 164)       \
  Row(DrillEngineStart, 165)        \
  Row(DrillEngineRunning, 166)      \
  Row(ConveyorBelt, 167)            \
  Row(ShackLowering, 168)           \
  Row(ShackSettling, 169)           \
  Row(LowPitchedSettling, 170)      \
  Row(Mummy, 171)                   \
  Row(RattlingDoor, 172)            \
  Row(SecretFound, 173)             \
  Row(VeskTalk0, 174)               \
  Row(VeskTalk1, 175)               \
  Row(VeskTalk2, 176)               \
  Row(VeskTalk3, 177)               \
  Row(VeskTalk4, 178)               \
  Row(VeskTalk5, 179)               \
  Row(VeskTalk6, 180)               \
  Row(VeskTalk7, 181)               \
  Row(VeskTalk8, 182)               \
  Row(VeskTalk9, 183)               \
  Row(VeskTalk10, 184)              \
  Row(VeskTalk11, 185)              \
  Row(VeskTalk12, 186)              \
  Row(VeskTalk13, 187)              \
  Row(VeskTalk14, 188)              \
  Row(VeskTalk15, 189)              \
  Row(VeskTalk16, 190)              \
  Row(VeskTalk17, 191)              \
  Row(VeskTalk18, 192)              \
  Row(VeskTalk19, 193)              \
  Row(VeskTalk20, 194)              \
  Row(VeskTalk21, 195)              \
  Row(VeskTalk22, 196)              \
  Row(VeskTalk23, 197)              \
  Row(VeskTalk24, 198)              \
  Row(VeskTalk25, 199)              \
  Row(VeskTalk26, 200)              \
  Row(VeskTalk27, 201)              \
  Row(VeskTalk28, 202)              \
  Row(VeskTalk29, 203)              \
  Row(VeskTalk30, 204)              \
  Row(VeskTalk31, 205)
// clang-format on

namespace engine
{
// Only the primary template is declared here, and it is never defined, so EnumUtil can be used
// only for enums that have a specialization like the one below.
template <typename E> struct EnumUtil;

// The sound effects that objects and the audio engine play.
enum class QX1SoundEffect : std::int32_t
{
  // The enumerators come from the row list, one per row. The values skip some numbers (15, 17, 21,
  // 23, 49, 62 and 105 to 107), so not every integer from 0 to 205 names an effect. To add an
  // effect, add a row to QE_QX1_SOUND_EFFECTS; this enum and the name table below both expand that
  // same list, so they stay in step.
  QE_QX1_SOUND_EFFECTS(QE_ENUM_ENUMERATOR)
};

namespace detail
{
// The array is built from the same rows in the same order, so it has exactly one entry per
// enumerator. Being inline constexpr gives it a single definition shared by every translation unit
// that includes this header, and it can be passed as a template argument on the next declaration.
inline constexpr core::EnumEntry<QX1SoundEffect> qx1SoundEffectNames[] = {QE_QX1_SOUND_EFFECTS(QE_ENUM_ENTRY)};
} // namespace detail

// The specialization takes all of its members from EnumNameTable, bound to the array above and the
// label QX1SoundEffect; its empty body adds nothing.
template <> struct EnumUtil<QX1SoundEffect> : core::EnumNameTable<detail::qx1SoundEffectNames, "QX1SoundEffect">
{
};
} // namespace engine
