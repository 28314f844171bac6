// The screen overlay: image, texture and quad per viewport, drawn top-down with premultiplied blending
// and its alpha multiplier, only in the full render modes.
#include "effectmaterials.h"
#include "render/material/shaderfiles.h"
#include "render/scene/rendercontext.h"
#include "render/scene/screenoverlay.h"
#include "scenesupport.h"
#include "zemgl/gl/glcalls.h"
#include "zemgl/gl/glfixture.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace
{
using render::scene::RenderMode;
using render::scene::Translucency;
using ScreenOverlayTest = gltest::GlTest;

// 32 by 16 gives 512 pixels, which the size check below relies on, and the unequal sides make a
// swap of width and height show.
constexpr glm::ivec2 Size{32, 16};

// Each test draws onto opaque green, so a pixel the overlay leaves alone reads back as
// scenetest::Green and anything it draws shows as a change.
gltest::ColorTarget greenTarget()
{
  auto target = gltest::makeColorTarget(Size);
  gltest::clear(*target.framebuffer, {0, 1, 0, 1});
  return target;
}

// The context selects only non-opaque geometry, and FullNonOpaque is the default mode, so a caller
// passes another mode only to check that the overlay stays away from it.
void renderOverlay(
  render::scene::ScreenOverlay& overlay, const gltest::ColorTarget& target, RenderMode mode = RenderMode::FullNonOpaque)
{
  scenetest::drawInto(target,
    [&]
    {
      render::scene::RenderContext context{mode, std::nullopt, Translucency::NonOpaque};
      overlay.render(nullptr, context);
    });
}

TEST_F(ScreenOverlayTest, UntouchedOverlayIsTransparentAndImageRowZeroIsTheTop)
{
  scenetest::EffectMaterials materials{rendertest::engineShaderFolder()};
  render::scene::ScreenOverlay overlay;
  // The image pointer is fetched before init, so the checks below see what init does to that same
  // object. Before init its size is 0 by 0.
  const auto image = overlay.getImage();
  EXPECT_EQ(image->getSize(), glm::ivec2(0, 0));
  overlay.init(materials, Size);
  EXPECT_EQ(image->getSize(), Size);
  // 32 × 16 = 512 pixels, each the default premultiplied value, so the untouched overlay blends to
  // nothing.
  EXPECT_EQ(image->getData().size(), 512u);
  EXPECT_TRUE(std::all_of(
    image->getData().begin(), image->getData().end(), [](const auto& p) { return p == gl::PremultipliedSRGBA8{}; }));

  const auto target = greenTarget();
  renderOverlay(overlay, target);
  const auto untouched = gltest::readPixels(*target.texture);
  EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](const auto& p) { return p == scenetest::Green; }));

  // Pixels drawn into the image after init show at the next render; image row 0 is the top row.
  image->at(1, 0) = gl::PremultipliedSRGBA8{{255, 0, 0, 255}};
  renderOverlay(overlay, target);
  const auto drawn = gltest::readPixels(*target.texture);
  // Image row 0 lands in read-back row Size.y - 1 = 15 and not in row 0. The overlay image is
  // flipped against the order in which readPixels returns rows.
  EXPECT_EQ(gltest::pixelAt(drawn, Size.x, 1, Size.y - 1), scenetest::Red);
  EXPECT_EQ(gltest::pixelAt(drawn, Size.x, 1, 0), scenetest::Green);
}

TEST_F(ScreenOverlayTest, AlphaChangesTheNextDrawAndDepthModesDrawNothing)
{
  scenetest::EffectMaterials materials{rendertest::engineShaderFolder()};
  render::scene::ScreenOverlay overlay;
  overlay.init(materials, Size);
  for(auto& pixel : overlay.getImage()->getData())
    pixel = gl::PremultipliedSRGBA8{{255, 255, 255, 255}};

  // Both depth-only modes must issue no glDrawElements and must leave the green sample at (5, 5).
  for(const auto mode : {RenderMode::CSMDepthOnly, RenderMode::DepthOnly})
  {
    const auto target = greenTarget();
    gltest::GlCallLog calls;
    renderOverlay(overlay, target, mode);
    EXPECT_TRUE(calls.calls("glDrawElements").empty());
    EXPECT_EQ(gltest::pixelAt(gltest::readPixels(*target.texture), Size.x, 5, 5), scenetest::Green);
  }

  // With premultiplied blending, alpha 0.5 scales white to 127.5 and keeps half of the green
  // below. That gives R = 127.5, G = 127.5 + 127.5 = 255 and B = 127.5. The tolerance of 2 allows
  // for rounding.
  overlay.setAlpha(0.5f);
  auto target = greenTarget();
  renderOverlay(overlay, target);
  const auto half = gltest::pixelAt(gltest::readPixels(*target.texture), Size.x, 5, 5);
  EXPECT_NEAR(half[0], 128, 2);
  EXPECT_NEAR(half[1], 255, 2);
  EXPECT_NEAR(half[2], 128, 2);

  overlay.setAlpha(1.0f);
  target = greenTarget();
  renderOverlay(overlay, target);
  EXPECT_EQ(gltest::pixelAt(gltest::readPixels(*target.texture), Size.x, 5, 5), (gltest::Rgba{255, 255, 255, 255}));
  // The quad is non-opaque: the opaque full mode passes it over.
  target = greenTarget();
  renderOverlay(overlay, target, RenderMode::Full);
  EXPECT_EQ(gltest::pixelAt(gltest::readPixels(*target.texture), Size.x, 5, 5), scenetest::Green);
}

TEST_F(ScreenOverlayTest, ReinitKeepsTheImageObjectAndEmptyViewportsAreRefused)
{
  scenetest::EffectMaterials materials{rendertest::engineShaderFolder()};
  render::scene::ScreenOverlay overlay;
  const auto image = overlay.getImage();
  // Shrinking the overlay to 8 by 4 must resize the existing image object in place, not swap in a
  // new one.
  overlay.init(materials, Size);
  overlay.init(materials, {8, 4});
  EXPECT_EQ(overlay.getImage(), image);
  EXPECT_EQ(image->getSize(), glm::ivec2(8, 4));
  image->at(7, 3) = gl::PremultipliedSRGBA8{{255, 0, 0, 255}};
  const auto target = gltest::makeColorTarget({8, 4});
  gltest::clear(*target.framebuffer, {0, 1, 0, 1});
  renderOverlay(overlay, target);
  // Pixel (7, 3) is the image's bottom row, so after the flip it reads back at row 4 - 1 - 3 = 0.
  EXPECT_EQ(gltest::pixelAt(gltest::readPixels(*target.texture), 8, 7, 0), scenetest::Red);

  // a refused viewport changes nothing: the image keeps its size and pixels, and the overlay still draws
  for(const auto& empty : {glm::ivec2{0, 4}, glm::ivec2{8, 0}, glm::ivec2{-8, 4}})
  {
    try
    {
      // Zero width, zero height and negative width must each throw the same runtime_error, before
      // anything is resized.
      overlay.init(materials, empty);
      FAIL() << "expected an exception";
    }
    catch(const std::runtime_error& e)
    {
      EXPECT_STREQ(e.what(), "Cannot create screen overlay because the viewport is empty");
    }
    EXPECT_EQ(image->getSize(), glm::ivec2(8, 4));
    EXPECT_EQ(image->at(7, 3), (gl::PremultipliedSRGBA8{{255, 0, 0, 255}}));
  }
  // After the three refused inits, the 8 by 4 overlay still draws its red pixel in the same place.
  gltest::clear(*target.framebuffer, {0, 1, 0, 1});
  renderOverlay(overlay, target);
  EXPECT_EQ(gltest::pixelAt(gltest::readPixels(*target.texture), 8, 7, 0), scenetest::Red);
}

TEST_F(ScreenOverlayTest, InstancedRenderThrowsAndTheOverlayIsNeverEmpty)
{
  scenetest::EffectMaterials materials{rendertest::engineShaderFolder()};
  render::scene::ScreenOverlay overlay;
  overlay.init(materials, Size);
  render::scene::RenderContext context{RenderMode::FullNonOpaque, std::nullopt, Translucency::NonOpaque};
  try
  {
    // Any instance count is refused, even 1.
    overlay.render(nullptr, context, 1);
    FAIL() << "expected an exception";
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_STREQ(e.what(), "Cannot render instanced ScreenOverlay");
  }
  // The overlay reports content for both selectors, though it draws only in the non-opaque full
  // mode.
  EXPECT_FALSE(overlay.empty(Translucency::Opaque));
  EXPECT_FALSE(overlay.empty(Translucency::NonOpaque));
}
} // namespace
