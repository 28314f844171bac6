// Stand-ins for the ghost tests: small level meshes, a material manager on the shipped shaders and a level that
// serves them to ghost models.
#pragma once

#include "engine/ghosting/ghostmodel.h"
#include "engine/world/rendermeshdata.h"
#include "engine/world/worldgeometry.h"
#include "loader/file/mesh.h"
#include "loader/file/texture.h"
#include "render/material/materialmanager.h"
#include "render/material/shadercache.h"
#include "render/scene/camera.h"

#include <chrono>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <vector>

namespace ghosttest
{
// Render mesh data of that many opaque coloured triangles (three vertices each).
inline engine::world::RenderMeshData triangles(std::size_t count)
{
  loader::file::Mesh mesh;
  mesh.vertices = {{core::Length{0}, core::Length{0}, core::Length{0}},
    {core::Length{64}, core::Length{0}, core::Length{0}}, {core::Length{0}, core::Length{-64}, core::Length{0}}};
  mesh.lights.assign(3, 0);
  mesh.coloredTriangles.assign(count, loader::file::Triangle{{0, 1, 2}, 1, 0});
  loader::file::Palette palette;
  palette.colors[1] = {255, 255, 255, 255};
  return engine::world::RenderMeshData{mesh, {}, palette};
}

// Mesh k of count holds k + 1 triangles.
inline std::vector<engine::world::Mesh> levelMeshes(std::size_t count)
{
  std::vector<engine::world::Mesh> meshes;
  for(std::size_t k = 0; k < count; ++k)
    meshes.emplace_back(engine::world::Mesh{
      {}, core::Length{0}, gsl_lite::make_not_null(std::make_shared<engine::world::RenderMeshData>(triangles(k + 1)))});
  return meshes;
}

// A material manager on the shipped shaders with a tiny texture array. Needs the GL context.
class Materials
{
public:
  explicit Materials(const std::filesystem::path& shaderDir)
      : m_camera{std::make_shared<render::scene::Camera>(glm::vec2{64, 64}, 1.0f, 100.0f)},
        m_manager{gsl_lite::make_shared<render::material::ShaderCache>(shaderDir), gsl_lite::make_not_null(m_camera),
          [] { return 0.0f; },
          []
          {
            return std::chrono::steady_clock::time_point{};
          }}
  {
    m_manager.setGeometryTextures(
      gsl_lite::make_shared<render::material::MaterialManager::GeometryTextures>(glm::ivec3{4, 4, 1}, 3, "textures"));
  }

  [[nodiscard]] render::material::MaterialManager& manager() noexcept
  {
    return m_manager;
  }

private:
  std::shared_ptr<render::scene::Camera> m_camera;
  render::material::MaterialManager m_manager;
};

// The level's meshes and the engine's settings as a ghost model reads them.
class StandInGhostWorld : public engine::ghosting::GhostWorld
{
public:
  StandInGhostWorld(render::material::MaterialManager& manager, std::vector<engine::world::Mesh> meshes)
      : m_manager{manager}, m_meshes{std::move(meshes)}
  {
  }

  [[nodiscard]] const std::vector<engine::world::Mesh>& getGhostMeshes() const override
  {
    return m_meshes;
  }
  [[nodiscard]] render::material::MaterialManager& getMaterialManager() const override
  {
    return m_manager;
  }
  [[nodiscard]] bool getAnimSmoothing() const override
  {
    return false;
  }
  [[nodiscard]] int getLightingMode() const override
  {
    return 0;
  }

private:
  render::material::MaterialManager& m_manager;
  std::vector<engine::world::Mesh> m_meshes;
};
} // namespace ghosttest
