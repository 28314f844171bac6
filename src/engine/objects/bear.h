// The bear: walks and runs on all fours, rears up to strike, and once shot no longer rears up.
#pragma once

#include "aiagent.h"

#include <cstdint>

namespace engine::objects
{
// The animation states of the bear model that its update drives.
enum class BearState : uint16_t
{
  Walk = 0,
  Stand = 1,
  WalkUpright = 2,
  Run = 3,
  StandUpright = 4,
  Roar = 5,
  Charge = 6,
  Strike = 7,
  OverDeadPlayer = 8,
  Death = 9,
};

// A bear killed while upright falls on a touching player once during its death.
class Bear final : public AIAgent
{
public:
  using AIAgent::AIAgent;

  void update() override;
  // The enemy base's keys, then "hurt".
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

  // The goal and required states of a living bear for the current state, from the record's mood and the view; a
  // hit makes the bear hurt first. Lands its attacks and the contact damage of a run.
  void chooseStates(const ai::AiInfo& info);
  // The goal states of a dying bear, which comes down on all fours first; one killed upright hurts a touching
  // player once in its death state.
  void chooseDyingStates();

  // The bone spheres whose touch makes an attack land.
  static constexpr uint32_t TouchMask = 0x2406C;
  // every tick a running bear touches the player
  static constexpr core::Health ContactDamage{3};
  static constexpr core::Health ChargeDamage{200};
  static constexpr core::Health StrikeDamage{400};
  static constexpr core::Health FallDamage{200};

  // Set by the first hit of its life. While dying: whether its fall may still hurt the player.
  bool m_hurt = false;
};
} // namespace engine::objects
