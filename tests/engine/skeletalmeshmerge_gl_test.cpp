// The skeletal mesh merge over render mesh data: bone indices of appended and skipped parts, reflective colours,
// the skinned mesh's materials, and a failed append that leaves the merge as it was.
#include "engine/skeletalmeshmerge.h"
#include "loader/file/mesh.h"
#include "loader/file/texture.h"
#include "render/material/material.h"
#include "render/material/materialmanager.h"
#include "render/material/shadercache.h"
#include "render/scene/camera.h"
#include "render/scene/mesh.h"
#include "support/buildpaths.h"
#include "zemgl/gl/glfixture.h"
#include "zemgl/gl/texture.h"

#include <gtest/gtest.h>

namespace
{
using engine::world::RenderMeshData;
using render::scene::RenderMode;

// Render mesh data of that many opaque coloured triangles.
RenderMeshData triangles(std::size_t count)
{
  loader::file::Mesh mesh;
  mesh.vertices = {{core::Length{0}, core::Length{0}, core::Length{0}},
    {core::Length{64}, core::Length{0}, core::Length{0}}, {core::Length{0}, core::Length{-64}, core::Length{0}}};
  mesh.lights.assign(3, 0);
  mesh.coloredTriangles.assign(count, loader::file::Triangle{{0, 1, 2}, 1, 0});
  loader::file::Palette palette;
  palette.colors[1] = {255, 255, 255, 255};
  return RenderMeshData{mesh, {}, palette};
}

using SkeletalMeshMergeGl = gltest::GlTest;

TEST_F(SkeletalMeshMergeGl, PartsBecomeOneSkinnedMesh)
{
  const auto camera = std::make_shared<render::scene::Camera>(glm::vec2{64, 64}, 1.0f, 100.0f);
  const auto shaders = gsl_lite::make_shared<render::material::ShaderCache>(testsupport::buildPath("QE_SHADER_DIR"));
  render::material::MaterialManager manager{shaders, gsl_lite::make_not_null(camera), [] { return 0.0f; },
    [] { return std::chrono::steady_clock::time_point{}; }};
  manager.setGeometryTextures(
    gsl_lite::make_shared<render::material::MaterialManager::GeometryTextures>(glm::ivec3{4, 4, 1}, 3, "textures"));

  engine::RenderMeshDataMerge merge{gsl_lite::make_not_null(&manager)};
  EXPECT_FALSE(merge.hasGeometry());
  const auto part = triangles(1);
  merge.append(part, glm::u8vec4{0});
  merge.skip();
  merge.append(part, glm::u8vec4{255, 0, 0, 255});
  EXPECT_TRUE(merge.hasGeometry());
  const auto& vertices = merge.getData().getVertices();
  ASSERT_EQ(vertices.size(), 6u);
  EXPECT_EQ(vertices[0].boneIndex, 0);
  EXPECT_EQ(vertices[3].boneIndex, 2);
  EXPECT_EQ(vertices[3].reflective, (glm::vec4{1, 0, 0, 1}));

  // a part that would take the indices past 16 bits is refused whole
  EXPECT_THROW(merge.append(triangles(21845), glm::u8vec4{0}), gsl_lite::narrowing_error);
  EXPECT_EQ(merge.getData().getVertices().size(), 6u);
  EXPECT_EQ(merge.getData().getPartCount(), 3);

  const auto mesh = merge.toMesh(true, [] { return false; }, [] { return 0; }, "skinned");
  ASSERT_NE(mesh, nullptr);
  EXPECT_FALSE(mesh->empty(render::scene::Translucency::Opaque));
  // the skeletal variants of the materials
  const auto programOf = [](const std::shared_ptr<render::material::Material>& material)
  { return material->getShaderProgram().get().get(); };
  const auto& depth = mesh->getMaterialGroup().get(RenderMode::DepthOnly);
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(programOf(depth), programOf(manager.getDepthOnly(true, [] { return false; })));
  EXPECT_NE(programOf(depth), programOf(manager.getDepthOnly(false, [] { return false; })));
  EXPECT_NE(mesh->getMaterialGroup().get(RenderMode::CSMDepthOnly), nullptr);
}
} // namespace
