// What a draw selects: the material of a mesh (render mode) and which half of its geometry (translucency).
#pragma once

#include "render/material/rendermode.h"

#include <cstdint>

namespace render::scene
{
// The material group's index, named here too as every render context carries one.
using material::RenderMode;
using material::RenderModeCount;

// Index of a mesh's vertex array; any other value draws nothing.
enum class Translucency : uint8_t
{
  Opaque = 0,
  NonOpaque = 1,
};
} // namespace render::scene
