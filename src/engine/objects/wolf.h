// The wolf: roams, rests, stalks, runs at the player, leaps and bites.
#pragma once

#include "aiagent.h"

#include <cstdint>

namespace engine::objects
{
// The animation states of the wolf model that its update drives.
enum class WolfState : uint16_t
{
  Stand = 1,
  Walk = 2,
  Run = 3,
  Stalk = 5,
  RunningAttack = 6,
  Pause = 7,
  Rest = 8,
  Ready = 9,
  Death = 11,
  Bite = 12,
};

class Wolf final : public AIAgent
{
public:
  // Starts at frame 96 of the level's frames, in its current animation (at the animation's start, with a warning,
  // when the animation does not hold that frame).
  Wolf(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  Wolf(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);

  void update() override;
  // The goal and required states for the current state, from the record's mood and the view; turn is the turn
  // made this tick. Sets tilt and head target where the state says so, and lands a leap or bite on the player.
  void chooseStates(const ai::AiInfo& info, core::Angle turn, core::Angle& tilt, core::Angle& headTarget);

  // The bone spheres whose touch makes a leap or bite land.
  static constexpr uint32_t TouchMask = 0x774F;
  static constexpr core::Health LeapDamage{50};
  static constexpr core::Health BiteDamage{100};
};
} // namespace engine::objects
