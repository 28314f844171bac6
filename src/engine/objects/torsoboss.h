// The torso boss: turns on the spot in fixed steps, moves forward towards its target, hurts the player with two
// attacks and kills at once with a third; explodes at the end of its death animation and runs the heavy trigger
// under it.
#pragma once

#include "aiagent.h"

#include <cstdint>

namespace engine::objects
{
// The animation states of the torso boss model that its update drives.
enum class TorsoBossState : uint16_t
{
  Stand = 1,
  TurnRight = 2,
  TurnLeft = 3,
  AttackA = 4,
  AttackB = 5,
  DeadlyAttack = 6,
  Forward = 7,
  Drop = 8,
  Falling = 9,
  Dead = 10,
  Killing = 11,
};

class TorsoBoss final : public AIAgent
{
public:
  TorsoBoss(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  TorsoBoss(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~TorsoBoss() override;

  void update() override;
  // The enemy base's keys, then "hasHitVesk" and "turnStartFrame".
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

  // bone spheres 15 to 25: attack A and the deadly attack
  static constexpr uint32_t ArmTouchMask = 0x3FF8000;
  // bone spheres 4 to 25: attack B
  static constexpr uint32_t BodyTouchMask = 0x3FFFFF0;
  static constexpr std::size_t DeathAnimation = 13;

  // The goal state for the current state; delta: the bearing of the AI record's target relative to the yaw. Turns,
  // lands attacks and kills the player.
  void chooseStates(const ai::AiInfo& info, core::Angle delta);

private:
  // Turns while the frame lies in the window after the turn's start.
  void turnInWindow(core::Frame first, core::Frame last, core::Angle step);
  // The player dies at once in the boss's grip, placed exactly on it.
  void killVesk();
  void land();
  void explode();

  bool m_hasHitVesk = false;
  core::Frame m_turnStartFrame{0};
};
} // namespace engine::objects
