// The gorilla: stands, runs, shows off and sidesteps while unprovoked, attacks up close and climbs one step up.
#pragma once

#include "aiagent.h"

#include <cstdint>

namespace engine::objects
{
// The animation states of the gorilla model that its update drives.
enum class GorillaState : uint16_t
{
  Stand = 1,
  Run = 3,
  Attack = 4,
  Death = 5,
  Display1 = 6,
  Display2 = 7,
  SidestepLeft = 8,
  SidestepRight = 9,
  Display3 = 10,
  Climb = 11,
};

class Gorilla final : public AIAgent
{
public:
  using AIAgent::AIAgent;

  void update() override;
  // The enemy base's keys, then "wantAttack", "turnedRight" and "turnedLeft".
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

  // The goal and required states of a living gorilla for the current state, from the record's mood and the view;
  // a hit or a player within two sectors provokes it for good. Lands its attack.
  void chooseStates(const ai::AiInfo& info);
  // After the movement step: a gorilla that the step lifted by 384 or more from oldPosition climbs, from just
  // before the sector boundary it crossed along one axis, facing it. Returns whether it climbs.
  bool climbIfLifted(const core::GenericVec<core::Length>& oldPosition);

  [[nodiscard]] bool wantsAttack() const noexcept
  {
    return m_wantAttack;
  }

  // The bone spheres whose touch makes an attack land.
  static constexpr uint32_t TouchMask = 0xFF00;
  static constexpr core::Health AttackDamage{200};

private:
  // A sidestep turn is taken back before the gorilla moves.
  void undoSidestepTurn();
  void moveOrClimb(core::Angle turn);

  // provoked: never again picks a display from its stand
  bool m_wantAttack = false;
  // a sidestep's quarter turn to undo
  bool m_turnedRight = false;
  bool m_turnedLeft = false;
};
} // namespace engine::objects
