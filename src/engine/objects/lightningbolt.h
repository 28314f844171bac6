// The jagged lines of the lightning emitter's bolts.
#pragma once

#include <array>
#include <cstddef>
#include <glm/vec3.hpp>

namespace engine::objects
{
// Two end points subdivided eight times; render space relative to the emitter's node.
inline constexpr std::size_t BoltPasses = 8;
using Bolt = std::array<glm::vec3, (std::size_t{1} << BoltPasses) + 1>;

// Random midpoint displacement from start to end: every pass puts the midpoint of each segment, in order, off
// the segment by the pass's displacement in a random direction perpendicular to it; the first displacement is
// 0.3 x the bolt's length, halved after every pass. The first and last points are exactly start and end.
// Draws three rand15s() per random direction, again while the direction is within 0.999 of the segment's. A bolt
// whose ends coincide is that point throughout, without draws.
[[nodiscard]] Bolt createBolt(const glm::vec3& start, const glm::vec3& end);
} // namespace engine::objects
