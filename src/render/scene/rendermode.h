// What a draw selects: the material of a mesh (render mode) and which half of its geometry (translucency).
#pragma once

#include <cstdint>

namespace render::scene
{
// Index of a material in a material group. Values outside 0..3 are invalid and rejected where used.
enum class RenderMode : uint8_t
{
  Full = 0,          // opaque shading and screen-space effects
  FullNonOpaque = 1, // non-opaque shading, portal-clipped rooms, UI and the screen overlay
  CSMDepthOnly = 2,  // depth into a cascaded shadow-map split
  DepthOnly = 3,     // camera depth
};

inline constexpr uint8_t RenderModeCount = 4;

// Index of a mesh's vertex array; any other value draws nothing.
enum class Translucency : uint8_t
{
  Opaque = 0,
  NonOpaque = 1,
};
} // namespace render::scene
