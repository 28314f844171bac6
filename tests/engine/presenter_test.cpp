/*
 * Table-driven checks of three presenter helpers: divideViewport shrinks the display size by an
 * integer divisor, placeSplashImage scales a picture so that it covers the viewport and centres
 * the overflow, and clampAnisotropyLevel limits a configured anisotropy level to an optional
 * driver maximum.
 */
#include "engine/engine.h"
#include "engine/presenter.h"

#include <gtest/gtest.h>

TEST(PresenterViewportTest, DivisorsRoundDownAndNeverMakeASideZero)
{
  struct Case
  {
    glm::ivec2 display;
    uint8_t divisor;
    glm::ivec2 expected;
  };
  // Sizes round down, for example 1366/4 = 341.5 gives 341, but a non-empty side never drops below
  // 1.
  const Case cases[] = {
    {{1920, 1080}, 1, {1920, 1080}},
    {{1920, 1080}, 3, {640, 360}},
    {{1366, 768}, 4, {341, 192}},
    // a hand-edited 0 counts as 1
    {{1366, 768}, 0, {1366, 768}},
    // a tiny window keeps at least one pixel per side
    {{3, 2}, 4, {1, 1}},
    // a minimised window stays empty
    {{0, 0}, 2, {0, 0}},
  };
  for(const auto& c : cases)
    EXPECT_EQ(engine::divideViewport(c.display, c.divisor), c.expected)
      << c.display.x << "x" << c.display.y << " / " << int{c.divisor};
}

TEST(PresenterViewportTest, SplashPictureCoversTheWindowCroppedEvenly)
{
  struct Case
  {
    glm::ivec2 viewport;
    glm::ivec2 picture;
    glm::vec2 position;
    glm::vec2 size;
  };
  // The larger of the two scales wins: 1920/1024 = 1.875 beats 1080/768 ≈ 1.406, so 768 grows to
  // 1440 and is shifted by (1080 - 1440)/2 = -180.
  const Case cases[] = {
    {{1920, 1080}, {1024, 768}, {0, -180}, {1920, 1440}},
    {{1024, 1024}, {1024, 768}, {-170.6667f, 0}, {1365.3334f, 1024}},
    {{640, 480}, {640, 480}, {0, 0}, {640, 480}},
  };
  for(const auto& c : cases)
  {
    const auto placement = engine::placeSplashImage(c.viewport, c.picture);
    EXPECT_NEAR(placement.position.x, c.position.x, 1e-3f);
    EXPECT_NEAR(placement.position.y, c.position.y, 1e-3f);
    EXPECT_NEAR(placement.size.x, c.size.x, 1e-3f);
    EXPECT_NEAR(placement.size.y, c.size.y, 1e-3f);
  }
}

TEST(EngineSettingsTest, AnisotropyIsClampedToTheDriversMaximum)
{
  struct Case
  {
    uint32_t configured;
    std::optional<float> maximum;
    uint32_t expected;
  };
  // The driver maximum is rounded to the nearest whole level before it clamps, and even the
  // largest uint32_t clamps to it.
  const Case cases[] = {
    {16, 8.0f, 8},
    {8, 8.0f, 8},
    {4, 8.0f, 4},
    {16, 7.5f, 8}, // halves round away from zero
    {16, 7.4f, 7},
    {16, std::nullopt, 16}, // no anisotropic filtering: nothing to clamp to
    {std::numeric_limits<uint32_t>::max(), 16.0f, 16},
  };
  for(const auto& c : cases)
    EXPECT_EQ(engine::clampAnisotropyLevel(c.configured, c.maximum), c.expected) << c.configured;
}
