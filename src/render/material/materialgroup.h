// The materials of a mesh, one per render mode.
#pragma once

#include "rendermode.h"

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
  [[nodiscard]] const std::shared_ptr<Material>& get(RenderMode mode) const;
  void set(RenderMode mode, const std::shared_ptr<Material>& material);

private:
  std::array<std::shared_ptr<Material>, RenderModeCount> m_materials;
};
} // namespace render::material
