// Item and model type ids of the first game, with their name table.
#pragma once

#include "core/enumutil.h"

#include <cstdint>

// clang-format off
// One row per named item or model type: Row(Name, value). Names ending in Sprite are pickups lying in a level; the
// inventory model of the same item has the name without the suffix (PistolsSprite 84, Pistols 99).
#define QE_QX1_ITEM_IDS(Row)     \
  Row(Vesk, 0)                   \
  Row(VeskPistolsAnim, 1)        \
  Row(VeskShotgunAnim, 2)        \
  Row(VeskMagnumsAnim, 3)        \
  Row(VeskUzisAnim, 4)           \
  Row(AlternativeVesk, 5)        \
  Row(Doppelganger, 6)           \
  Row(Wolf, 7)                   \
  Row(Bear, 8)                   \
  Row(Bat, 9)                    \
  Row(CrocodileOnLand, 10)       \
  Row(CrocodileInWater, 11)      \
  Row(LionMale, 12)              \
  Row(LionFemale, 13)            \
  Row(Panther, 14)               \
  Row(Gorilla, 15)               \
  Row(RatOnLand, 16)             \
  Row(RatInWater, 17)            \
  Row(TRex, 18)                  \
  Row(Raptor, 19)                \
  Row(FlyingMutant, 20)          \
  Row(WalkingMutant1, 21)        \
  Row(WalkingMutant2, 22)        \
  Row(CentaurMutant, 23)         \
  Row(Mummy, 24)                 \
  Row(DinoWarrior, 25)           \
  Row(Fish, 26)                  \
  Row(Dravik, 27)                \
  Row(Tolvan, 28)                \
  Row(Skateboard, 29)            \
  Row(SkateboardKid, 30)         \
  Row(Cowboy, 31)                \
  Row(Sarn, 32)                  \
  Row(Quessa, 33)                \
  Row(TorsoBoss, 34)             \
  Row(FallingBlock, 35)          \
  Row(SwingingBlade, 36)         \
  Row(TeethSpikes, 37)           \
  Row(Boulder, 38)               \
  Row(Dart, 39)                  \
  Row(DartEmitter, 40)           \
  Row(LiftingDoor, 41)           \
  Row(SlammingDoors, 42)         \
  Row(SwordOfDamocles, 43)       \
  Row(ThorHammerHandle, 44)      \
  Row(ThorHammerBlock, 45)       \
  Row(LightningEmitter, 46)      \
  Row(Barricade, 47)             \
  Row(PushableBlock1, 48)        \
  Row(PushableBlock2, 49)        \
  Row(PushableBlock3, 50)        \
  Row(PushableBlock4, 51)        \
  Row(MovingBlock, 52)           \
  Row(FallingCeiling, 53)        \
  Row(FallingCeiling2, 54)       \
  Row(WallSwitch, 55)            \
  Row(UnderwaterSwitch, 56)      \
  Row(Door1, 57)                 \
  Row(Door2, 58)                 \
  Row(Door3, 59)                 \
  Row(Door4, 60)                 \
  Row(Door5, 61)                 \
  Row(Door6, 62)                 \
  Row(Door7, 63)                 \
  Row(Door8, 64)                 \
  Row(Trapdoor1, 65)             \
  Row(Trapdoor2, 66)             \
  Row(BridgeFlat, 68)            \
  Row(BridgeTilt1, 69)           \
  Row(BridgeTilt2, 70)           \
  Row(PassportOpening, 71)       \
  Row(Compass, 72)               \
  Row(VesksHomePolaroid, 73)     \
  Row(Animating1, 74)            \
  Row(Animating2, 75)            \
  Row(Animating3, 76)            \
  Row(CutsceneActor1, 77)        \
  Row(CutsceneActor2, 78)        \
  Row(CutsceneActor3, 79)        \
  Row(CutsceneActor4, 80)        \
  Row(PassportClosed, 81)        \
  Row(Map, 82)                   \
  Row(SavegameCrystal, 83)       \
  Row(PistolsSprite, 84)         \
  Row(ShotgunSprite, 85)         \
  Row(MagnumsSprite, 86)         \
  Row(UzisSprite, 87)            \
  Row(PistolAmmoSprite, 88)      \
  Row(ShotgunAmmoSprite, 89)     \
  Row(MagnumAmmoSprite, 90)      \
  Row(UziAmmoSprite, 91)         \
  Row(ExplosiveSprite, 92)       \
  Row(SmallMedipackSprite, 93)   \
  Row(LargeMedipackSprite, 94)   \
  Row(Sunglasses, 95)            \
  Row(CassettePlayer, 96)        \
  Row(DirectionKeys, 97)         \
  Row(Flashlight, 98)            \
  Row(Pistols, 99)               \
  Row(Shotgun, 100)              \
  Row(Magnums, 101)              \
  Row(Uzis, 102)                 \
  Row(PistolAmmo, 103)           \
  Row(ShotgunAmmo, 104)          \
  Row(MagnumAmmo, 105)           \
  Row(UziAmmo, 106)              \
  Row(Explosive, 107)            \
  Row(SmallMedipack, 108)        \
  Row(LargeMedipack, 109)        \
  Row(Puzzle1Sprite, 110)        \
  Row(Puzzle2Sprite, 111)        \
  Row(Puzzle3Sprite, 112)        \
  Row(Puzzle4Sprite, 113)        \
  Row(Puzzle1, 114)              \
  Row(Puzzle2, 115)              \
  Row(Puzzle3, 116)              \
  Row(Puzzle4, 117)              \
  Row(PuzzleHole1, 118)          \
  Row(PuzzleHole2, 119)          \
  Row(PuzzleHole3, 120)          \
  Row(PuzzleHole4, 121)          \
  Row(PuzzleDone1, 122)          \
  Row(PuzzleDone2, 123)          \
  Row(PuzzleDone3, 124)          \
  Row(PuzzleDone4, 125)          \
  Row(LeadBarSprite, 126)        \
  Row(LeadBar, 127)              \
  Row(MidasGoldTouch, 128)       \
  Row(Key1Sprite, 129)           \
  Row(Key2Sprite, 130)           \
  Row(Key3Sprite, 131)           \
  Row(Key4Sprite, 132)           \
  Row(Key1, 133)                 \
  Row(Key2, 134)                 \
  Row(Key3, 135)                 \
  Row(Key4, 136)                 \
  Row(Keyhole1, 137)             \
  Row(Keyhole2, 138)             \
  Row(Keyhole3, 139)             \
  Row(Keyhole4, 140)             \
  Row(Item141, 141)              \
  Row(Item142, 142)              \
  Row(ScionPiece1, 143)          \
  Row(ScionPiece2, 144)          \
  Row(ScionPiece3, 145)          \
  Row(ScionPiece4, 146)          \
  Row(ScionHolder, 147)          \
  Row(Item148, 148)              \
  Row(Item149, 149)              \
  Row(ScionPieceCounter, 150)    \
  Row(Explosion, 151)            \
  Row(Splash, 153)               \
  Row(Bubbles, 155)              \
  Row(Blood, 158)                \
  Row(Smoke, 160)                \
  Row(CentaurStatue, 161)        \
  Row(SuspendedShack, 162)       \
  Row(MutantEggSmall, 163)       \
  Row(Ricochet, 164)             \
  Row(Sparkles, 165)             \
  Row(MuzzleFlash, 166)          \
  Row(MeshShrapnel, 168)         \
  Row(CameraTarget, 169)         \
  Row(WaterfallMist, 170)        \
  Row(MutantBullet, 172)         \
  Row(MutantGrenade, 173)        \
  Row(LavaParticles, 176)        \
  Row(LavaParticleEmitter, 177)  \
  Row(Flame, 178)                \
  Row(FlameEmitter, 179)         \
  Row(FlowingAtlanteanLava, 180) \
  Row(MutantEggBig, 181)         \
  Row(Motorboat, 182)            \
  Row(Earthquake, 183)           \
  Row(VeskPonytail, 189)         \
  Row(FontGraphics, 190)         \
  Row(Plant1, 191)               \
  Row(Plant2, 192)               \
  Row(Plant3, 193)               \
  Row(Plant4, 194)               \
  Row(Plant5, 195)               \
  Row(Bag1, 200)                 \
  Row(Bag2, 204)                 \
  Row(Rock1, 212)                \
  Row(Rock2, 213)                \
  Row(Rock3, 214)                \
  Row(Bag3, 215)                 \
  Row(Pottery1, 216)             \
  Row(Pottery2, 217)             \
  Row(PaintedPot, 231)           \
  Row(IncaMummy, 233)            \
  Row(Pottery3, 236)             \
  Row(Pottery4, 237)             \
  Row(Pottery5, 238)             \
  Row(Pottery6, 239)
// clang-format on

namespace engine
{
// Only the specialisation for QX1ItemId below is defined here; the inventory's log texts use its
// toString.
template <typename E> struct EnumUtil;

// The types of a level's items and models; object type ids carry them in 16 bits.
enum class QX1ItemId : std::int32_t
{
  // Expands each row into an enumerator with the row's value. The values have gaps (no row for 67,
  // 152 or 154, for example), so those numbers have no enumerator, though a QX1ItemId can still
  // hold them by cast. Since the enum and the name table expand the same macro, a row added to the
  // list appears in both, and it needs a name and value not used by another row.
  QE_QX1_ITEM_IDS(QE_ENUM_ENUMERATOR)
};

namespace detail
{
// The same rows as name entries in row order, which is also ascending value order.
inline constexpr core::EnumEntry<QX1ItemId> qx1ItemIdNames[] = {QE_QX1_ITEM_IDS(QE_ENUM_ENTRY)};
} // namespace detail

// Gives QX1ItemId its name lookups from the table above, labelled "QX1ItemId"; callers such as the
// inventory's itemName handle a null result from toString by writing the number instead.
template <> struct EnumUtil<QX1ItemId> : core::EnumNameTable<detail::qx1ItemIdNames, "QX1ItemId">
{
};
} // namespace engine
