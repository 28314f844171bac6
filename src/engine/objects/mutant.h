// The mutants: the flying mutant walks, runs, attacks at close range, fires bullets or grenades at range and takes
// to the air when the player cannot be reached on foot; the walking mutants are the same creature without wings
// (and the second kind without a gun).
#pragma once

#include "aiagent.h"

#include <cstdint>

namespace engine::objects
{
// The animation states of the mutant model that its update drives.
enum class MutantState : uint16_t
{
  Stand = 1,
  Walk = 2,
  Run = 3,
  Attack = 4,
  Idle = 6,
  RunningAttack = 7,
  HeavyAttack = 8,
  AimBullet = 9,
  AimGrenade = 10,
  Shoot = 11,
  Leave = 12,
  Fly = 13,
};

// The kind is told apart by the item type: only the flying mutant flies, and the second walking mutant never shoots.
class FlyingMutant : public AIAgent
{
public:
  FlyingMutant(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  FlyingMutant(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~FlyingMutant() override;

  void update() override;
  // The enemy base's keys, then "shootBullet", "throwGrenade", "flying" and "lookingAround".
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

  [[nodiscard]] bool isFlying() const noexcept
  {
    return m_flying;
  }

  // The bone spheres whose touch lands an attack.
  static constexpr uint32_t TouchMask = 0x678;

  struct ShotWishes
  {
    bool bullet = false;
    bool grenade = false;

    [[nodiscard]] bool any() const noexcept
    {
      return bullet || grenade;
    }
  };

  // A bullet for the player a little to the right, a grenade a little to the left, from a mutant with a gun that
  // can shoot and is not closing in (in the player's zone within 3840 units).
  [[nodiscard]] ShotWishes wishShots(const ai::AiInfo& info) const;
  // The goal and required states for the current state, from the record's mood, the view and the wishes; may clear
  // the head target, lands attacks and fires shots.
  void chooseStates(const ai::AiInfo& info, const ShotWishes& wishes, core::Angle& headTarget);

private:
  // Blood, damage and the follow-up state, once per pass through the attack.
  void attack(core::Health damage, MutantState followUp);
  void shoot();
  // The head turn is shown on mesh part 2, or on mesh part 1 while looking around.
  void turnHeadAndNeck(core::Angle headTarget);

  bool m_shootBullet = false;
  bool m_throwGrenade = false;
  bool m_flying = false;
  bool m_lookingAround = false;
};

// Uses the flying mutant's model with the wings (mesh parts 15 to 20) hidden.
class WalkingMutant final : public FlyingMutant
{
public:
  WalkingMutant(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  WalkingMutant(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~WalkingMutant() override;

  // bit (i mod 32): mesh part i shown
  static constexpr uint32_t VisibleMeshParts = 0xFFE07FFF;
};

// Mesh part i of the skeleton shown as bit (i mod 32) of the mask says; the mesh is rebuilt.
void applyMeshMask(SkeletalModelNode& skeleton, uint32_t mask);
} // namespace engine::objects
