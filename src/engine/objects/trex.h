// The tyrannosaur: hurts the player by touch, runs until it is close, and seizes the player with its bite.
#pragma once

#include "aiagent.h"

#include <cstdint>

namespace engine::objects
{
enum class TRexState : uint16_t
{
  Stand = 1,
  Walk = 2,
  Run = 3,
  Death = 5,
  Idle = 6,
  Bite = 7,
  Kill = 8,
};

class TRex final : public AIAgent
{
public:
  using AIAgent::AIAgent;

  void update() override;
  // The goal and required states for the current state, from the record's mood, the view and wantAttack; seizes
  // the player when the jaws touch in the bite.
  void chooseStates(const ai::AiInfo& info);
  // Whether the tyrannosaur would rather stalk than run at the player: behind the player's back, or at middle
  // range with the player ahead and level.
  [[nodiscard]] static bool wantsAttack(const ai::AiInfo& info, ai::Mood mood);

  // "wantAttack"
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

  static constexpr uint32_t JawMask = 0x3000;
  static constexpr core::Health RunContactDamage{10};
  static constexpr core::Health ContactDamage{1};

  // recomputed in every living tick
  bool m_wantAttack = false;

private:
  // The player dies in the jaws: moved to the tyrannosaur, posed in the alternative player model's seized
  // animation with its meshes, and watched from a fixed angle.
  void seizeVesk();
};
} // namespace engine::objects
