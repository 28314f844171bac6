/*
 * Runs the menu display inside the headless engine's GL context, with a world whose item models
 * paint fixed red squares, so the framebuffer can be checked pixel by pixel. GlWorld gives every
 * model it creates the same drawn counter. Each SquareModel therefore paints at the next 8-pixel
 * slot, and the number of rendered objects can be read after a frame. readColor copies the menu
 * framebuffer's color texture back to the CPU for those checks. A second case drives the skeletal
 * item model directly and watches which bones its visibility mask keeps among the merged parts.
 */
#include "engine/skeletaltesting.h"
#include "menu/skeletalitemmodel.h"
#include "menutestworld.h"
#include "render/pass/framebuffer.h"
#include "render/scene/camera.h"
#include "support/testworld/headless.h"
#include "zemgl/gl/renderstate.h"

#include <array>
#include <glad/gl.h>
#include <gtest/gtest.h>

using engine::QX1ItemId;
using menu::MenuDisplay;

namespace
{
using Rgba = std::array<std::uint8_t, 4>;

// Draws itself as an 8 x 8 red square into the bound target, the n-th object drawn at x = 8n.
class SquareModel final : public menu::ItemModel
{
public:
  // Keeps a pointer to the caller's counter, which must outlive the model; render increments it.
  explicit SquareModel(int& drawn) : m_drawn{&drawn}
  {
  }
  [[nodiscard]] std::size_t getPartCount() const override
  {
    return 1;
  }
  void setPartsVisible(std::uint32_t /*mask*/) override
  {
  }
  void setNeedleRotation(const glm::mat4& /*patch*/) override
  {
  }
  void render(const glm::mat4& /*modelMatrix*/, std::int32_t /*frame*/) override
  {
    glEnable(GL_SCISSOR_TEST);
    // The post-increment puts the first object at x 0 and the second at x 8, both in the bottom 8
    // rows; the scissor limits the clear below to that square.
    glScissor(8 * (*m_drawn)++, 0, 8, 8);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  }

private:
  int* m_drawn;
};

class GlWorld final : public menutest::TestWorld
{
public:
  explicit GlWorld(testsupport::testworld::HeadlessEngine& engine) : m_engine{&engine}
  {
  }
  [[nodiscard]] std::unique_ptr<menu::ItemModel> createItemModel(
    QX1ItemId /*type*/, const std::shared_ptr<engine::LightsBuffer>& lights) override
  {
    // Every model must receive the display's lights buffer; a null one fails the test but still
    // yields a model.
    EXPECT_NE(lights, nullptr);
    return std::make_unique<SquareModel>(drawn);
  }
  [[nodiscard]] glm::ivec2 getRenderViewport() const override
  {
    // Read by the display on each frame, so changing renderViewport between frames makes it resize
    // its target.
    return renderViewport;
  }
  [[nodiscard]] render::scene::Camera* getCamera() override
  {
    return m_engine->getCamera().get().get();
  }
  [[nodiscard]] render::material::MaterialManager* getMaterialManager() override
  {
    return m_engine->getMaterialManager().get().get();
  }

  int drawn = 0;
  glm::ivec2 renderViewport{64, 64};

private:
  testsupport::testworld::HeadlessEngine* m_engine;
};

std::vector<Rgba> readColor(const render::pass::Framebuffer& framebuffer)
{
  const auto& texture = *framebuffer.getColorBuffer()->getTexture();
  // One RGBA byte quadruple per texel, so the byte size passed below is width times height times
  // 4.
  std::vector<Rgba> pixels(static_cast<std::size_t>(texture.getSize().x * texture.getSize().y));
  glGetTextureImage(texture.getHandle(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
    static_cast<GLsizei>(pixels.size() * sizeof(Rgba)), pixels.data());
  return pixels;
}

class MenuDisplayGl : public testsupport::testworld::HeadlessTest
{
};
} // namespace

TEST_F(MenuDisplayGl, TheRingIsDrawnIntoTheMenuFramebuffer)
{
  GlWorld world{engine()};
  // One carried weapon yields an inventory ring of two objects, which the size check below relies
  // on.
  world.player.getInventory().put(QX1ItemId::PistolsSprite, nullptr);
  MenuDisplay display{menu::MenuDisplayMode::InLevel, menu::PassportPageMode::None, true, world, {64, 64}};
  ASSERT_NE(display.framebuffer, nullptr);
  ASSERT_EQ(display.getCurrentRing().list.size(), 2u);
  // Captured so the check after rendering can show that the camera's field of view is put back.
  const auto fieldOfView = engine().getCamera()->getFieldOfView();

  // leftovers of an earlier frame
  display.framebuffer->getColorBuffer()->getTexture()->clear(gl::SRGBA8{0, 255, 0, 255});
  // Expected to clear the whole target first, replacing the green leftovers, and then render each
  // ring object once.
  display.renderObjectsToFramebuffer(world);
  EXPECT_EQ(world.drawn, 2);
  EXPECT_EQ(engine().getCamera()->getFieldOfView(), fieldOfView) << "restored after the ring";

  const auto pixels = readColor(*display.framebuffer);
  // Index 0 is the texel at x 0 in the bottom row and index 8 the one at x 8, the two squares;
  // index 16 lies past them, and the last texel is the top right corner.
  EXPECT_EQ(pixels.at(0), (Rgba{255, 0, 0, 255})) << "the first object";
  EXPECT_EQ(pixels.at(8), (Rgba{255, 0, 0, 255})) << "the second object";
  EXPECT_EQ(pixels.at(16), (Rgba{0, 0, 0, 0})) << "cleared";
  EXPECT_EQ(pixels.back(), (Rgba{0, 0, 0, 0})) << "cleared";

  // Drawing the target to the screen must leave no GL error behind.
  display.renderToScreen(world);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // a resized window gets a new target on the next frame
  world.renderViewport = {32, 48};
  // The viewport is now 32 x 48 while the target is still 64 x 64, so the framebuffer must be
  // recreated at the new size.
  display.renderObjectsToFramebuffer(world);
  EXPECT_EQ(display.framebuffer->getColorBuffer()->getTexture()->getSize(), glm::ivec2(32, 48));
}

TEST_F(MenuDisplayGl, SkeletalModelShowsThePartsOfTheMask)
{
  skeletaltest::TestWorld world;
  const std::array lights{engine::ShaderLight{}};
  const auto buffer
    = std::make_shared<engine::LightsBuffer>("lights-buffer", gl::api::BufferUsage::StaticDraw, lights);
  menu::SkeletalItemModel model{world, world.model, buffer};
  EXPECT_EQ(model.getPartCount(), 3u);
  // Reads the parts the model has merged into the world, in order, as bone indices.
  const auto partsOf = [&world]()
  {
    std::vector<std::size_t> bones;
    for(const auto& part : world.merges.parts)
      bones.emplace_back(part.boneIndex);
    return bones;
  };
  EXPECT_EQ(partsOf(), (std::vector<std::size_t>{0, 1, 2}));

  // Mask bit i stands for bone i: 0b101 keeps bones 0 and 2, and 0b010 keeps only bone 1.
  model.setPartsVisible(0b101);
  EXPECT_EQ(partsOf(), (std::vector<std::size_t>{0, 2})) << "bone 1 is skipped";
  model.setPartsVisible(0b010);
  EXPECT_EQ(partsOf(), (std::vector<std::size_t>{1}));

  // posing and drawing a frame of the first animation (the stand-in mesh draws nothing)
  model.setNeedleRotation(glm::mat4{1.0f});
  // Only checks that posing and rendering frame 1 run through without failing.
  model.render(glm::mat4{1.0f}, 1);
}
