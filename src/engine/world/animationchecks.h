// What building a world checks of a level's animation tables before objects play them.
#pragma once

#include "core/id.h"
#include "engine/world/animation.h"

#include <cstddef>
#include <vector>

namespace engine::world
{
// The animation offset places after first, the first animation of the model of the type (null when the model has
// none). A list that ends before it (or a model without animations) throws std::runtime_error "the model of type
// <type> has no animation <offset> (...)" or "... has no animations": the level cannot be played.
[[nodiscard]] const Animation& getModelAnimation(
  const AnimationTables& tables, const Animation* first, core::TypeId type, std::size_t offset);
// The same animation, or null where getModelAnimation throws: for a rule that does nothing when the level's model
// lacks the animation it plays.
[[nodiscard]] const Animation* findModelAnimation(
  const AnimationTables& tables, const Animation* first, std::size_t offset) noexcept;

// Every animation whose frames need a keyframe record that does not lie whole in the pose-frame words, or whose
// records do not all have the rotation count of its first one (AnimationTables::isPosable), in index order; empty
// when every animation can be posed.
[[nodiscard]] std::vector<std::size_t> findAnimationsWithoutKeyframes(const AnimationTables& tables);
} // namespace engine::world
