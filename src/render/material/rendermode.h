// The index of a material in a material group: which material a draw uses.
#pragma once

#include <cstdint>

namespace render::material
{
// Values outside 0..3 are invalid and rejected where used.
enum class RenderMode : uint8_t
{
  Full = 0,          // opaque shading and screen-space effects
  FullNonOpaque = 1, // non-opaque shading, portal-clipped rooms, UI and the screen overlay
  CSMDepthOnly = 2,  // depth into a cascaded shadow-map split
  DepthOnly = 3,     // camera depth
};

inline constexpr uint8_t RenderModeCount = 4;
} // namespace render::material
