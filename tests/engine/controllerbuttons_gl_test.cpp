// The controller icons' placement in a level's texture atlas, with the shipped icons and the shipped shaders.
#include "engine/controllerbuttons.h"
#include "render/material/materialmanager.h"
#include "render/material/shadercache.h"
#include "render/scene/camera.h"
#include "render/texture/textureatlas.h"
#include "support/buildpaths.h"
#include "support/tempdir.h"
#include "zemgl/gl/glfixture.h"
#include "zemgl/gl/texture.h"

#include <gtest/gtest.h>

namespace
{
using ControllerIconPlacementGl = gltest::GlTest;

TEST_F(ControllerIconPlacementGl, PlacesTheEngineDataIconsFirstAndKeepsTheLayouts)
{
  // A 64 x 64 camera and clocks stuck at zero are all this manager is given.
  const auto camera = std::make_shared<render::scene::Camera>(glm::vec2{64, 64}, 1.0f, 100.0f);
  const auto shaders = gsl_lite::make_shared<render::material::ShaderCache>(testsupport::buildPath("QE_SHADER_DIR"));
  render::material::MaterialManager manager{shaders, gsl_lite::make_not_null(camera), [] { return 0.0f; },
    [] { return std::chrono::steady_clock::time_point{}; }};
  manager.setGeometryTextures(
    gsl_lite::make_shared<render::material::MaterialManager::GeometryTextures>(glm::ivec3{4, 4, 1}, 3, "textures"));

  engine::ControllerButtonIcons icons;
  // Making the callback reads no icons: the empty folder below fails only when its callback runs.
  const auto place =
    engine::makeControllerIconPlacement(manager, testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR"), icons);
  // true keeps only the layout, without pixels, as in the loader tests.
  render::MultiTextureAtlas atlas{1024, true};
  place(atlas);
  ASSERT_TRUE(icons.contains("PS"));
  const auto& [input, sprite] = *icons.at("PS").begin();
  EXPECT_NE(sprite.billboardMesh, nullptr);
  EXPECT_EQ(sprite.textureId, 0) << "the icons take the first places";
  EXPECT_FALSE(atlas.getAtlases().empty());

  // an engine data folder without icons fails the atlas build
  const auto place2 = engine::makeControllerIconPlacement(manager, testsupport::freshTempDir("no-icons"), icons);
  render::MultiTextureAtlas other{1024, true};
  try
  {
    place2(other);
    ADD_FAILURE() << "placed";
  }
  catch(const std::runtime_error& e)
  {
    // The atlas build reports the missing icons with exactly this message.
    EXPECT_STREQ(e.what(), "required file not found");
  }
}
} // namespace
