// The materials of a mesh, one per render mode.
#pragma once

#include "render/scene/rendermode.h"

#include <array>
#include <memory>

namespace render::material
{
class Material;

// Slot per render mode; an empty slot means the mesh draws nothing in that mode.
class MaterialGroup final
{
public:
  // A mode outside 0..3 throws std::domain_error "Invalid render mode".
  [[nodiscard]] const std::shared_ptr<Material>& get(scene::RenderMode mode) const;
  void set(scene::RenderMode mode, const std::shared_ptr<Material>& material);

private:
  std::array<std::shared_ptr<Material>, scene::RenderModeCount> m_materials;
};
} // namespace render::material
