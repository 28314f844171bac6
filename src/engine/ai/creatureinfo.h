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
  core::RotationSpeed maxTurnSpeed{0};
  Mood mood = Mood::Bored;
  // The position the creature is moving towards.
  core::GenericVec<core::Length> target{};
};
} // namespace engine::ai
