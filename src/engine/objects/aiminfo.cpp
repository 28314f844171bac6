/*
 * Steps one arm's gun frame through the weapon animations a tick at a time, and maps that frame to
 * the keyframe that poses the arm. The combat steppers (stepTwoWeapons, stepShotgun,
 * stepShotgunAiming) move the frame through raising, firing and recoil, and call the player object
 * to shoot and play sounds. The holster steppers move the frame back, swapping which bone's mesh
 * shows the gun at fixed frames. Saving stores weaponAnimData as a position in the level's
 * pose-frame data, and loading rebuilds the keyframe from that position.
 */
#include "aiminfo.h"

#include "engine/items_qx1.h"
#include "engine/skeletalmodelworld.h"
#include "hid/actions.h"
#include "hid/inputhandler.h"
#include "objectworld.h"
#include "serialization/quantity.h"
#include "serialization/scalars.h"
#include "serialization/vec.h"
#include "serialization/vector_element.h"
#include "veskobject.h"
#include "weapon.h"

#include <boost/throw_exception.hpp>
#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <span>
#include <stdexcept>

namespace engine::objects
{
namespace
{
// Frames of the two-weapon animation that the step functions compare against; from 24 on is the
// recoil, whose length comes from the weapon.
constexpr core::Frame TwoWeaponsAimPose{4};
constexpr core::Frame TwoWeaponsRecoilStart{24};
[[maybe_unused]] constexpr core::Frame TwoWeaponsHolstered{5};
constexpr core::Frame TwoWeaponsSwapFrame{12};

// Shotgun frames: 47 is the ready-to-fire pose, 114 starts the lowering run and 80 starts the
// holstering run.
constexpr core::Frame ShotgunReady{47};
constexpr core::Frame ShotgunLowerStart{114};
constexpr core::Frame ShotgunHolsterStart{80};

// Inclusive at both ends: between(f, 1, 4) is true for frames 1, 2, 3 and 4.
[[nodiscard]] bool between(core::Frame f, int32_t lo, int32_t hi) noexcept
{
  return f.get() >= lo && f.get() <= hi;
}

// The model whose meshes show a two-weapon type's guns.
[[nodiscard]] QX1ItemId twoWeaponsModel(WeaponType type)
{
  switch(type)
  {
  case WeaponType::Pistols:
    return QX1ItemId::VeskPistolsAnim;
  case WeaponType::Magnums:
    return QX1ItemId::VeskMagnumsAnim;
  case WeaponType::Uzis:
    return QX1ItemId::VeskUzisAnim;
  case WeaponType::None:
  case WeaponType::Shotgun:
    break;
  }
  // None and Shotgun fall through to here and throw.
  BOOST_THROW_EXCEPTION(std::domain_error{"weaponType"});
}

[[nodiscard]] const std::vector<int16_t>& poseFrames(const ObjectWorld& world)
{
  return world.getSkeletalModelWorld().getAnimationTables().getPoseFrames();
}

// Advances a shotgun recoil by one frame and sounds at 56. The step from 79 to 80 goes straight to
// end instead, so aiming returns to 47 and stepShotgun to 114. stepShotgun turns frame 59 into 0
// before calling this, so there the jump is taken only from frames past 59.
void stepShotgunRecoil(AimInfo& arm, VeskObject& vesk, core::Frame end)
{
  if(arm.frame == core::Frame{56})
    vesk.playSoundEffect(QX1SoundEffect::VeskHolsterWeapons);
  arm.frame += core::Frame{1};
  if(arm.frame == core::Frame{80})
    arm.frame = end;
}
} // namespace

world::Keyframe AimInfo::getPoseFrame() const
{
  gsl_Expects(static_cast<bool>(weaponAnimData));
  gsl_Expects(frame >= core::Frame{0});
  return weaponAnimData.advance(static_cast<std::size_t>(frame.get()));
}

void AimInfo::updateAimRotation(const Weapon& weapon, const core::QXRotationXY& target)
{
  const auto goal = aiming ? target : core::QXRotationXY{};
  // Moves an axis by speed towards its goal and snaps once it is within speed: with speed 2 and a
  // goal of 5 the axis goes 0, 2, 4, 5.
  const auto approach = [speed = weapon.aimSpeed](core::Angle& c, core::Angle to)
  {
    if(c < to - speed)
      c += speed;
    else if(c > to + speed)
      c -= speed;
    else
      c = to;
  };
  approach(aimRotation.x, goal.x);
  approach(aimRotation.y, goal.y);
}

void AimInfo::stepTwoWeapons(VeskObject& vesk, const Weapon& weapon, const hid::InputHandler& input)
{
  const bool action = input.hasAction(hid::Action::Action);
  // Engaged while locked on, or with Action held and no target; a target without a lock makes the
  // arm sink.
  const bool engaged = aiming || (vesk.aimAt == nullptr && action);
  const auto recoilEnd = TwoWeaponsRecoilStart + weapon.recoilFrames;
  // The recoil runs whatever the input: with recoilFrames 3 the frames go 24, 25, 26, then 27
  // equals recoilEnd and the arm is back at 4.
  if(frame >= TwoWeaponsRecoilStart)
  {
    frame += core::Frame{1};
    if(frame == recoilEnd)
      frame = TwoWeaponsAimPose;
    return;
  }

  // Disengaged, a raised or raising arm sinks one frame a tick to 0; frames 5 to 23 are left to
  // stepHolsterTwoWeapons.
  if(!engaged)
  {
    if(between(frame, 1, 4))
      frame -= core::Frame{1};
    return;
  }

  if(between(frame, 0, 3))
  {
    frame += core::Frame{1};
  }
  else if(frame == TwoWeaponsAimPose && action)
  {
    // The shot's yaw is the arm's aim added to the player's facing.
    const core::QXRotationXY angles{aimRotation.x, vesk.m_state.rotation.y + aimRotation.y};
    if(vesk.tryShoot(weapon.type, vesk.aimAt, vesk, angles))
    {
      // The flash and the shot sound follow only a shot that tryShoot reports as made.
      flashTimeout = weapon.flashDuration;
      vesk.playSoundEffect(weapon.shotSound);
    }
    // an empty gun recoils as well
    frame = TwoWeaponsRecoilStart;
  }
}

void AimInfo::stepShotgun(VeskObject& vesk, const hid::InputHandler& input)
{
  if(aiming)
  {
    stepShotgunAiming(vesk, input);
    return;
  }

  // held fire shoots straight ahead only without a target: one out of reach makes the gun lower and wait for it
  const bool action = input.hasAction(hid::Action::Action) && vesk.aimAt == nullptr;
  // Frames 13 to 46 and 80 to 113 match no branch here and stay as they are.
  if(frame == core::Frame{0})
  {
    if(action)
      frame = core::Frame{1};
  }
  else if(between(frame, 1, 11))
  {
    frame += core::Frame{1};
  }
  else if(frame == core::Frame{12})
  {
    // Holding Action at the top of the raise goes straight to the ready pose; once released, the
    // gun lowers.
    frame = action ? ShotgunReady : ShotgunLowerStart;
  }
  else if(frame == ShotgunReady)
  {
    if(action)
    {
      vesk.fireShotgun();
      frame = core::Frame{48};
    }
    else
    {
      frame = ShotgunLowerStart;
    }
  }
  else if(between(frame, 48, 79))
  {
    // A shot without a lock ends at 59 with the arm back at 0, and it raises again only if Action
    // is still held.
    if(frame == core::Frame{59})
      frame = core::Frame{0};
    else
      stepShotgunRecoil(*this, vesk, ShotgunLowerStart);
  }
  else if(between(frame, 114, 126))
  {
    // Lowering ends at 126 with the arms down.
    frame = frame == core::Frame{126} ? core::Frame{0} : frame + core::Frame{1};
  }
}

void AimInfo::stepShotgunAiming(VeskObject& vesk, const hid::InputHandler& input)
{
  // While locked on, the gun raises without Action, and after a shot the recoil returns to 47,
  // ready again, instead of lowering.
  if(between(frame, 0, 11))
  {
    frame += core::Frame{1};
  }
  else if(frame == core::Frame{12})
  {
    frame = ShotgunReady;
  }
  else if(frame == ShotgunReady)
  {
    if(input.hasAction(hid::Action::Action))
    {
      vesk.fireShotgun();
      frame = core::Frame{48};
    }
  }
  else if(between(frame, 48, 79))
  {
    stepShotgunRecoil(*this, vesk, ShotgunReady);
  }
  else if(between(frame, 114, 126))
  {
    frame = frame == core::Frame{126} ? core::Frame{0} : frame + core::Frame{1};
  }
}

void AimInfo::stepHolsterTwoWeapons(VeskObject& vesk, WeaponType type)
{
  // A recoil in progress is cut short back to the aim pose.
  if(frame >= TwoWeaponsRecoilStart)
  {
    frame = TwoWeaponsAimPose;
  }
  else if(between(frame, 1, 4))
  {
    // the aim reaches 0 at frame 1
    aimRotation.x -= aimRotation.x / frame.get();
    aimRotation.y -= aimRotation.y / frame.get();
    frame -= core::Frame{1};
  }
  else if(frame == core::Frame{0})
  {
    // At arms down the holster run starts at 23, and any leftover aim is dropped.
    frame = core::Frame{23};
    aimRotation = {};
  }
  else if(between(frame, 6, 23))
  {
    frame -= core::Frame{1};
    // The meshes swap and the holster sound plays once, at 12 on the way down; the run stops at 5,
    // which no branch moves.
    if(frame == TwoWeaponsSwapFrame)
    {
      overrideHolsterTwoWeaponsMeshes(vesk, type);
      vesk.playSoundEffect(QX1SoundEffect::VeskHolster);
    }
  }
  // TwoWeaponsHolstered (done) and negative frames stay
}

void AimInfo::stepHolsterShotgun(VeskObject& vesk)
{
  if(frame == core::Frame{0})
  {
    // From rest, holstering starts directly at 80.
    frame = ShotgunHolsterStart;
  }
  else if(between(frame, 1, 11))
  {
    frame += core::Frame{1};
  }
  else if(frame == core::Frame{12} || frame == ShotgunReady)
  {
    // From the top of the raise or from the ready pose, the gun lowers first.
    frame = ShotgunLowerStart;
  }
  else if(between(frame, 48, 79))
  {
    // A shot ends at 59 at rest, and the next tick starts the holster run from 0; a recoil
    // reaching 79 joins the lowering run.
    if(frame == core::Frame{59})
      frame = core::Frame{0};
    else if(frame == core::Frame{79})
      frame = ShotgunLowerStart;
    else
      frame += core::Frame{1};
  }
  else if(between(frame, 114, 126))
  {
    // Here the lowering run goes on into the holster run at 80 instead of stopping at 0.
    frame = frame == core::Frame{126} ? ShotgunHolsterStart : frame + core::Frame{1};
  }
  else if(between(frame, 80, 113))
  {
    if(frame == core::Frame{100})
    {
      vesk.overrideHolsterShotgunMeshes();
      frame = core::Frame{101};
    }
    else if(frame == core::Frame{113})
    {
      // Frame 113 ends the holster: the arm is at rest and unlocked, and the player's hand status
      // and target are cleared.
      frame = core::Frame{0};
      aiming = false;
      vesk.handStatus = HandStatus::None;
      vesk.aimAt = nullptr;
    }
    else
    {
      frame += core::Frame{1};
    }
  }
}

void AimInfo::overrideDrawTwoWeaponsMeshes(VeskObject& vesk, WeaponType type) const
{
  const auto model = twoWeaponsModel(type);
  // The hand bone takes the gun model's mesh, and the holster bone goes back to the plain
  // character mesh.
  vesk.overrideMeshPart(handBoneIndex, model, handBoneIndex);
  vesk.overrideMeshPart(holsterBoneIndex, QX1ItemId::Vesk, holsterBoneIndex);
}

void AimInfo::overrideHolsterTwoWeaponsMeshes(VeskObject& vesk, WeaponType type) const
{
  const auto model = twoWeaponsModel(type);
  vesk.overrideMeshPart(handBoneIndex, QX1ItemId::Vesk, handBoneIndex);
  vesk.overrideMeshPart(holsterBoneIndex, model, holsterBoneIndex);
  vesk.rebuildSkeletonMesh();
}

void AimInfo::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  ser.ensureIsMap();
  const auto& data = poseFrames(*ser.context);
  // A null keyframe is saved as null; otherwise its first word's address, which VectorElement
  // writes as an index into data.
  const int16_t* first = static_cast<bool>(weaponAnimData) ? weaponAnimData.words() : nullptr;
  ser("weaponAnimData", serialization::VectorElement{data, first}, "frame", frame, "aiming", aiming, "aimRotation",
    aimRotation, "flashTimeout", flashTimeout);
}

void AimInfo::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  ser.ensureIsMap();
  const auto& data = poseFrames(*ser.context);
  // VectorElement sets first to the element's address in data, or leaves it null for a saved null.
  const int16_t* first = nullptr;
  ser("weaponAnimData", serialization::VectorElement{data, first}, "frame", frame, "aiming", aiming, "aimRotation",
    aimRotation, "flashTimeout", flashTimeout);
  // The span runs from that word to the end of the pose-frame data, so the steps in getPoseFrame
  // are checked against all the remaining data.
  weaponAnimData = first == nullptr
                     ? world::Keyframe{}
                     : world::Keyframe{std::span<const int16_t>{data}.subspan(static_cast<std::size_t>(first - data.data()))};
}
} // namespace engine::objects
