// The weapon table, an arm's aim turning and the muzzle flashes' look.
#include "engine/objects/aiminfo.h"
#include "engine/objects/veskobject.h"
#include "engine/objects/weapon.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace engine::objects
{
namespace
{
// Reinterprets a 32-bit pattern as a signed angle, so table values of 0x80000000 and above come
// out negative.
core::Angle raw(uint32_t value)
{
  return core::Angle{static_cast<int32_t>(value)};
}

TEST(WeaponTest, TableRowsAndLimits)
{
  const auto& none = Weapon::get(WeaponType::None);
  EXPECT_EQ(none.type, WeaponType::None);
  EXPECT_EQ(none.damage, core::Health{0});
  EXPECT_EQ(none.targetRange, core::Length{0});
  EXPECT_EQ(none.lockLimits.yMax, core::Angle{0});

  const auto& pistols = Weapon::get(WeaponType::Pistols);
  EXPECT_EQ(pistols.type, WeaponType::Pistols);
  EXPECT_EQ(pistols.lockLimits.yMin, raw(0xD5560000u));
  EXPECT_EQ(pistols.lockLimits.yMax, raw(0x2AAA0000u));
  EXPECT_EQ(pistols.leftArmLimits.yMin, raw(0x871D0000u));
  EXPECT_EQ(pistols.leftArmLimits.xMax, raw(0x38E30000u));
  EXPECT_EQ(pistols.rightArmLimits.yMax, raw(0x78E30000u));
  EXPECT_EQ(pistols.aimSpeed, raw(0x071C0000u));
  EXPECT_EQ(pistols.shotSpread, raw(0x02D80000u));
  EXPECT_EQ(pistols.gunHeight, core::Length{650});
  EXPECT_EQ(pistols.targetRange, core::Length{8192});
  EXPECT_EQ(pistols.recoilFrames, core::Frame{9});
  EXPECT_EQ(pistols.flashDuration, core::Frame{3});
  EXPECT_EQ(pistols.shotSound, QX1SoundEffect::VeskShootPistols);

  // the magnums and uzis differ from the pistols only where the table says
  const auto& magnums = Weapon::get(WeaponType::Magnums);
  EXPECT_EQ(magnums.damage, core::Health{2});
  EXPECT_EQ(magnums.shotSound, QX1SoundEffect::CowboyShoot);
  EXPECT_EQ(magnums.recoilFrames, pistols.recoilFrames);
  const auto& uzis = Weapon::get(WeaponType::Uzis);
  EXPECT_EQ(uzis.damage, pistols.damage);
  EXPECT_EQ(uzis.recoilFrames, core::Frame{3});
  EXPECT_EQ(uzis.flashDuration, core::Frame{2});
  EXPECT_EQ(uzis.shotSound, QX1SoundEffect::VeskShootUzis);

  const auto& shotgun = Weapon::get(WeaponType::Shotgun);
  EXPECT_EQ(shotgun.lockLimits.xMin, raw(0xD8E40000u));
  EXPECT_EQ(shotgun.leftArmLimits.xMax, raw(0x2E380000u));
  EXPECT_EQ(shotgun.shotSpread, core::Angle{0});
  EXPECT_EQ(shotgun.gunHeight, core::Length{500});
  EXPECT_EQ(shotgun.damage, core::Health{4});
  EXPECT_EQ(shotgun.shotSound, QX1SoundEffect::VeskShootShotgun);

  // the left arm reaches far outward to the left but only 60 degrees across, the right arm the mirror image
  const auto yaw = [](int32_t degrees)
  {
    // A full turn is 2^32 units. degrees * 65536 / 360 is truncated before the last * 65536, so
    // 170 gives 30947 * 65536 = 2028142592 and -170 gives -2028142592, both within int32.
    return core::QXRotationXY{core::Angle{0}, core::Angle{degrees * 65536 / 360 * 65536}};
  };
  // -170 lies inside the left arm's yaw range and -171 just outside it, while 61 goes past the 60
  // degrees across.
  EXPECT_TRUE(pistols.leftArmLimits.contains(yaw(-170)));
  EXPECT_FALSE(pistols.leftArmLimits.contains(yaw(-171)));
  EXPECT_FALSE(pistols.leftArmLimits.contains(yaw(61)));
  EXPECT_TRUE(pistols.rightArmLimits.contains(yaw(170)));
  EXPECT_FALSE(pistols.rightArmLimits.contains(yaw(-61)));
  EXPECT_FALSE(pistols.lockLimits.contains(yaw(65)));
}

TEST(WeaponTest, UnknownTypeThrows)
{
  try
  {
    // The value 5 names no row, and Weapon::get rejects it.
    std::ignore = Weapon::get(static_cast<WeaponType>(5));
    FAIL() << "no exception";
  }
  catch(const std::domain_error& e)
  {
    EXPECT_STREQ(e.what(), "invalid weapon type");
  }
}

TEST(WeaponTest, AimTurnsByTheAimSpeedPerAxis)
{
  const auto& pistols = Weapon::get(WeaponType::Pistols);
  const auto speed = pistols.aimSpeed;
  AimInfo arm{13, 1};
  // The target x is two whole steps plus 5 away, and the target y is half a step below zero.
  const core::QXRotationXY target{speed * 2 + core::Angle{5}, -(speed / 2)};

  // not aiming: the arm stays at rest
  arm.updateAimRotation(pistols, target);
  EXPECT_EQ(arm.aimRotation, core::QXRotationXY{});

  arm.aiming = true;
  arm.updateAimRotation(pistols, target);
  // a whole step where the goal is farther, the goal itself where it is within one step
  EXPECT_EQ(arm.aimRotation, (core::QXRotationXY{speed, -(speed / 2)}));
  // Steps two and three take x from speed to 2*speed and then to the remaining 2*speed + 5, while
  // y already sits on its goal.
  arm.updateAimRotation(pistols, target);
  arm.updateAimRotation(pistols, target);
  EXPECT_EQ(arm.aimRotation, target);

  // losing the lock turns the arm back towards rest
  arm.aiming = false;
  arm.updateAimRotation(pistols, target);
  // Turning back toward rest, x loses one step (2*speed + 5 - speed = speed + 5), and y, half a
  // step away, reaches 0.
  EXPECT_EQ(arm.aimRotation, (core::QXRotationXY{speed + core::Angle{5}, core::Angle{0}}));
}

TEST(WeaponTest, MuzzleFlashLook)
{
  struct Case
  {
    WeaponType type;
    int32_t offset;
    float ambient;
  };
  // The pistols, magnums and shotgun share offset 155 and the uzis use 180, while the ambient
  // varies between types.
  for(const auto& c : {Case{WeaponType::Pistols, 155, 0.75f}, Case{WeaponType::Magnums, 155, 1.0f},
        Case{WeaponType::Uzis, 180, 1.375f}, Case{WeaponType::Shotgun, 155, 0.75f}})
  {
    const auto look = getMuzzleFlashLook(c.type);
    EXPECT_EQ(look.offset, core::Length{c.offset}) << static_cast<int>(c.type);
    EXPECT_FLOAT_EQ(look.ambient, c.ambient) << static_cast<int>(c.type);
  }
  // An unknown type throws a domain_error here as well.
  EXPECT_THROW(std::ignore = getMuzzleFlashLook(static_cast<WeaponType>(5)), std::domain_error);
}
} // namespace
} // namespace engine::objects
