// The AI record of an enemy.
#pragma once

#include "core/units.h"
#include "core/vec.h"
#include "mood.h"

namespace engine::ai
{
struct CreatureInfo
{
  core::Angle headRotation{0};
  core::Angle neckRotation{0};
  // turn limit of the next rotateTowardsTarget; a creature that never sets it turns 1 degree per frame
  core::RotationSpeed maxTurnSpeed = core::operator""_deg(1) / core::operator""_frame(1);
  Mood mood = Mood::Bored;
  // The position the creature is moving towards.
  core::GenericVec<core::Length> target{};
};
} // namespace engine::ai
