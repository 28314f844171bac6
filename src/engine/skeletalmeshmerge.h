// The merge of a skeletal model's part meshes into one skinned render mesh.
#pragma once

#include "engine/skeletalmodelworld.h"
#include "engine/world/rendermeshdata.h"

#include <gsl/gsl-lite.hpp>

namespace render::material
{
class MaterialManager;
}

namespace engine
{
// Appends the parts' render mesh data one after another (each appended part's vertices get the number of parts
// counted before it as their bone index) and makes the skinned mesh with the material manager's skeletal
// materials.
class RenderMeshDataMerge final : public SkeletalMeshMerge
{
public:
  explicit RenderMeshDataMerge(gsl_lite::not_null<render::material::MaterialManager*> materialManager)
      : m_materialManager{materialManager}
  {
  }

  void append(const world::RenderMeshData& mesh, const glm::u8vec4& reflective) override
  {
    m_data.append(mesh, reflective);
  }
  void skip() override
  {
    m_data.skip();
  }
  [[nodiscard]] bool hasGeometry() const override
  {
    return m_data.hasGeometry();
  }
  [[nodiscard]] std::shared_ptr<render::scene::Mesh> toMesh(bool shadowCaster, std::function<bool()> smoothing,
    std::function<int()> lightingMode, const std::string& label) override
  {
    return m_data.toMesh(*m_materialManager, true, shadowCaster, smoothing, lightingMode, label);
  }

  [[nodiscard]] const world::RenderMeshData& getData() const noexcept
  {
    return m_data;
  }

private:
  gsl_lite::not_null<render::material::MaterialManager*> m_materialManager;
  world::RenderMeshData m_data;
};
} // namespace engine
