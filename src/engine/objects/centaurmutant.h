// The centaur mutant: fires grenades from its arm at range and attacks at close range; explodes at the end of its
// death animation.
#pragma once

#include "aiagent.h"

#include <cstdint>

namespace engine::objects
{
// The animation states of the centaur model that its update drives.
enum class CentaurState : uint16_t
{
  Stand = 1,
  Fire = 2,
  Run = 3,
  Aim = 4,
  Dead = 5,
  CloseAttack = 6,
};

// The AI record's headRotation is the yaw and its neckRotation the pitch of the aiming mesh part 11.
class CentaurMutant final : public AIAgent
{
public:
  CentaurMutant(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  CentaurMutant(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~CentaurMutant() override;

  void update() override;

  // The bone spheres whose touch lands the close attack.
  static constexpr uint32_t TouchMask = 0x30199;
  static constexpr std::size_t AimingBone = 11;
  // counted from the model's first animation
  static constexpr std::size_t DeathAnimation = 8;
  static constexpr std::size_t StatueAnimation = 7;

  // The goal and required states for the current state, from the view; fires grenades and lands the close
  // attack.
  void chooseStates(const ai::AiInfo& info);
};
} // namespace engine::objects
