// One arm of the player character while it handles its guns: the weapon animation that poses it, its frame in
// that animation, its lock on the target, its aim and its muzzle flash.
#pragma once

#include "core/angle.h"
#include "core/units.h"
#include "engine/weapontype.h"
#include "engine/world/animation.h"
#include "serialization/serialization.h"

#include <cstddef>

namespace hid
{
class InputHandler;
}

namespace engine
{
struct Weapon;
}

namespace engine::objects
{
class ObjectWorld;
class VeskObject;

// The frame numbers are those of the weapon animations: for two weapons 0 arms down, 1 .. 4 raising to the aim
// pose 4, 5 .. 23 drawing (forwards) and holstering (backwards), 24 and on the recoil; for the shotgun see
// stepShotgun. Main thread only.
struct AimInfo
{
  AimInfo(std::size_t handBoneIndex, std::size_t holsterBoneIndex) noexcept
      : handBoneIndex{handBoneIndex}, holsterBoneIndex{holsterBoneIndex}
  {
  }

  // the bone whose mesh shows the gun in the hand, and the one (the thigh) that shows it holstered
  std::size_t handBoneIndex;
  std::size_t holsterBoneIndex;
  // the first pose frame of the weapon animation model that poses this arm; null until first set
  world::Keyframe weaponAnimData{};
  core::Frame frame{0};
  // locked onto the current target
  bool aiming = false;
  // the arm's aim relative to the player's facing
  core::QXRotationXY aimRotation{};
  // ticks the muzzle flash still shows
  core::Frame flashTimeout{0};

  // The pose frame that poses the arm: weaponAnimData stepped on by frame frames, every step checked against the
  // pose-frame data. A null weaponAnimData, a negative frame or a step out of the data is a contract failure.
  [[nodiscard]] world::Keyframe getPoseFrame() const;

  // Turns the arm by at most the weapon's aim speed on each axis towards target when it aims, else towards (0, 0).
  void updateAimRotation(const Weapon& weapon, const core::QXRotationXY& target);

  // One tick of a two-weapon arm in combat: raising, firing at frame 4 while Action is held, the recoil.
  void stepTwoWeapons(VeskObject& vesk, const Weapon& weapon, const hid::InputHandler& input);
  // One tick of the shotgun's (left) arm: 0 arms down, 1 .. 12 raising, 47 ready to fire, 48 .. 79 the shot and
  // its recoil, 114 .. 126 lowering, 80 .. 113 holstering, 13 .. 46 drawing. stepShotgunAiming while aiming;
  // not aiming, it fires straight ahead while Action is held with no target, and lowers with one it cannot reach.
  void stepShotgun(VeskObject& vesk, const hid::InputHandler& input);
  void stepShotgunAiming(VeskObject& vesk, const hid::InputHandler& input);
  // One tick of putting the arm's gun away; frame 5 is done.
  void stepHolsterTwoWeapons(VeskObject& vesk, WeaponType type);
  void stepHolsterShotgun(VeskObject& vesk);

  // The gun into the hand and out of the holster; the caller rebuilds the skeleton mesh. A type other than the
  // two-weapon ones throws std::domain_error "weaponType".
  void overrideDrawTwoWeaponsMeshes(VeskObject& vesk, WeaponType type) const;
  // The gun back into the holster, and the skeleton mesh rebuilt.
  void overrideHolsterTwoWeaponsMeshes(VeskObject& vesk, WeaponType type) const;

  // "weaponAnimData" (the null value, or the index of the record's first word in the level's pose-frame data,
  // tagged "element"), "frame", "aiming", "aimRotation", "flashTimeout"; the bone indices are not saved.
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser);
};
} // namespace engine::objects
