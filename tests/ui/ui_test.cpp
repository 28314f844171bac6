// The UI batch on the CPU: quad corners, vertex order, colours, lines, bevelled frames and sprite quads.
#include "ui/ui.h"
#include "uitestsupport.h"

#include <glm/gtc/epsilon.hpp>
#include <gtest/gtest.h>
#include <vector>

namespace
{
using uitest::Quad;

// Returns the premultiplied form of c, which is how the batch stores vertex colours, so
// expectations can be written from rgba values.
glm::vec4 straight(const ui::Color& c)
{
  return ui::premultiplied(c);
}

TEST(UiBatch, BoxVerticesFollowTheQuadOrder)
{
  auto ui = uitest::makeUi();
  // A box at (10, 20) of size (30, 40) ends at (40, 60); its corners come top-left, bottom-left,
  // bottom-right, top-right, and boxes carry layer -1 where sprites carry their texture index.
  ui.drawBox({10, 20}, {30, 40}, ui::rgba(255, 255, 255, 255));
  const auto& v = ui.getVertices();
  ASSERT_EQ(v.size(), 4u);
  const std::vector<std::pair<glm::vec2, glm::vec3>> expected{
    {{10, 20}, {0, 0, -1}}, {{10, 60}, {0, 1, -1}}, {{40, 60}, {1, 1, -1}}, {{40, 20}, {1, 0, -1}}};
  for(std::size_t i = 0; i < expected.size(); ++i)
  {
    EXPECT_EQ(v[i].position, expected[i].first) << i;
    EXPECT_EQ(v[i].texCoord, expected[i].second) << i;
    // Opaque white is 1 in every colour field, including both gradient corners.
    EXPECT_EQ(v[i].color, glm::vec4(1.0f)) << i;
    EXPECT_EQ(v[i].colorTopLeft, glm::vec4(1.0f)) << i;
    EXPECT_EQ(v[i].colorBottomRight, glm::vec4(1.0f)) << i;
  }
}

TEST(UiBatch, ColoursArePremultiplied)
{
  // 255 at alpha 128 becomes 128/255 in each channel, alpha 0 zeroes the whole colour, and at full
  // alpha the channels are simply divided by 255, so 51 becomes 0.2.
  const std::vector<std::pair<ui::Color, glm::vec4>> cases{
    {ui::rgba(255, 0, 0, 128), {128.0f / 255, 0, 0, 128.0f / 255}},
    {ui::rgba(255, 255, 255, 0), {0, 0, 0, 0}},
    {ui::rgba(51, 102, 255, 255), {0.2f, 0.4f, 1.0f, 1.0f}},
  };
  for(const auto& [color, expected] : cases)
  {
    auto ui = uitest::makeUi();
    ui.drawBox({0, 0}, {1, 1}, color);
    const auto quad = uitest::quads(ui).at(0);
    for(const auto& corner : {quad.topLeft, quad.topRight, quad.bottomRight, quad.bottomLeft})
      EXPECT_TRUE(glm::all(glm::epsilonEqual(corner, expected, 1e-6f)));
    // A plain box keeps the tint at 1; its colour lives only in the corners.
    EXPECT_EQ(quad.tint, glm::vec4(1.0f));
  }
}

TEST(UiBatch, GradientColoursGoToTheirCorners)
{
  auto ui = uitest::makeUi();
  const auto red = ui::rgba(255, 0, 0, 255);
  const auto green = ui::rgba(0, 255, 0, 255);
  const auto blue = ui::rgba(0, 0, 255, 255);
  const auto white = ui::rgba(255, 255, 255, 255);
  // The four colours go to the top-left, top-right, bottom-right and bottom-left corners, in that
  // order.
  ui.drawBox({0, 0}, {8, 8}, red, green, blue, white);
  const auto quad = uitest::quads(ui).at(0);
  EXPECT_EQ(quad.topLeft, straight(red));
  EXPECT_EQ(quad.topRight, straight(green));
  EXPECT_EQ(quad.bottomRight, straight(blue));
  EXPECT_EQ(quad.bottomLeft, straight(white));
}

TEST(UiBatch, LinesCoverBothEndPixels)
{
  struct Case
  {
    bool horizontal;
    int32_t length;
    glm::vec2 p1;
  };
  // From (10, 10), a positive length n ends at 10 + n + 1 and a negative one at 10 + n - 1: 5
  // gives 16, -5 gives 4, and 0 gives a quad of zero length. The cross axis is one pixel thick
  // (11), and vertical lines follow the same rule: 3 ends at 14, -3 at 6.
  for(const auto& c : {Case{true, 5, {16, 11}}, Case{true, -5, {4, 11}}, Case{true, 0, {10, 11}},
        Case{false, 3, {11, 14}}, Case{false, -3, {11, 6}}, Case{false, 0, {11, 10}}})
  {
    auto ui = uitest::makeUi();
    if(c.horizontal)
      ui.drawHLine({10, 10}, c.length, ui::rgba(1, 2, 3, 4));
    else
      ui.drawVLine({10, 10}, c.length, ui::rgba(1, 2, 3, 4));
    const auto quads = uitest::quads(ui);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].p0, glm::vec2(10, 10)) << c.horizontal << c.length;
    EXPECT_EQ(quads[0].p1, c.p1) << c.horizontal << c.length;
  }
}

TEST(UiBatch, OutlineBoxIsEightStrokesInPaletteColours15And31)
{
  auto ui = uitest::makeUi();
  // A box at (10, 10) sized (20, 10) with alpha 128. Strokes run top, right, bottom, left, each
  // side as a colour-15 stroke followed by a colour-31 one a pixel inward; the bottom and left run
  // backwards, so their p1 lies left of or above their p0.
  ui.drawOutlineBox({10, 10}, {20, 10}, 128);
  // Palette entries 15 and 31 of the test palette, at the alpha passed in.
  const auto a = straight(ui::rgba(15, 30, 45, 128));
  const auto b = straight(ui::rgba(31, 62, 93, 128));
  const std::vector<std::tuple<glm::vec2, glm::vec2, glm::vec4>> expected{
    {{10, 9}, {31, 10}, a},
    {{10, 10}, {31, 11}, b},
    {{30, 9}, {31, 21}, a},
    {{31, 9}, {32, 22}, b},
    {{30, 20}, {10, 21}, a},
    {{31, 21}, {9, 22}, b},
    {{9, 21}, {10, 9}, a},
    {{10, 20}, {11, 10}, b},
  };
  const auto quads = uitest::quads(ui);
  ASSERT_EQ(quads.size(), expected.size());
  for(std::size_t i = 0; i < expected.size(); ++i)
  {
    EXPECT_EQ(quads[i].p0, std::get<0>(expected[i])) << "stroke " << i + 1;
    EXPECT_EQ(quads[i].p1, std::get<1>(expected[i])) << "stroke " << i + 1;
    // Only the top-left corner is compared, because each stroke is drawn in a single colour.
    EXPECT_EQ(quads[i].topLeft, std::get<2>(expected[i])) << "stroke " << i + 1;
  }
}

TEST(UiBatch, SpriteQuadScalesRenderCornersTowardZero)
{
  // Texture 7, texture rectangle (0.25, 0.5) to (0.75, 1), and render box (-5, -15) to (5, 0)
  // relative to the anchor.
  const engine::world::Sprite sprite{7, {0.25f, 0.5f}, {0.75f, 1.0f}, {-5, -15}, {5, 0}};
  struct Case
  {
    float scale;
    float alpha;
    glm::vec2 p0;
    glm::vec2 p1;
  };
  // At scale 0.5 the box corners become -2.5, -7.5 and 2.5, truncated toward zero to -2, -7 and 2,
  // so around anchor (100, 100) the quad runs from (98, 93) to (102, 100).
  for(const auto& c : {Case{1.0f, 1.0f, {95, 85}, {105, 100}}, Case{0.5f, 0.25f, {98, 93}, {102, 100}}})
  {
    auto ui = uitest::makeUi();
    ui.draw(sprite, {100, 100}, c.scale, c.alpha);
    const auto& v = ui.getVertices();
    ASSERT_EQ(v.size(), 4u);
    const std::vector<std::pair<glm::vec2, glm::vec3>> expected{{c.p0, {0.25f, 0.5f, 7}},
      {{c.p0.x, c.p1.y}, {0.25f, 1.0f, 7}}, {c.p1, {0.75f, 1.0f, 7}}, {{c.p1.x, c.p0.y}, {0.75f, 0.5f, 7}}};
    for(std::size_t i = 0; i < 4; ++i)
    {
      EXPECT_EQ(v[i].position, expected[i].first) << c.scale << " vertex " << i;
      EXPECT_EQ(v[i].texCoord, expected[i].second) << c.scale << " vertex " << i;
      // Sprite vertices carry no gradient corners; the alpha goes into color on all four channels
      // as a premultiplied white tint.
      EXPECT_EQ(v[i].colorTopLeft, glm::vec4(0.0f));
      EXPECT_EQ(v[i].colorBottomLeft, glm::vec4(0.0f));
      EXPECT_EQ(v[i].color, glm::vec4(c.alpha));
    }
  }
}

TEST(UiScale, LoweredUntilTheViewportKeepsTheSmallestLayoutWhereAnyScaleDoes)
{
  struct Case
  {
    glm::ivec2 display;
    uint8_t chosen;
    uint8_t used;
  };
  // At 1280 by 800, scales up to 3 are kept and larger ones drop to 3; 1920 by 1080 allows 4 and
  // 3840 by 2160 allows 8; a chosen 0 becomes 1; at 799 wide even 2 is lowered to 1; where no
  // scale fits, as at 300 by 200 or an empty display, the chosen scale is kept.
  for(const auto& c : {
        Case{{1280, 800}, 1, 1},
        Case{{1280, 800}, 2, 2},
        Case{{1280, 800}, 3, 3},
        Case{{1280, 800}, 4, 3},
        Case{{1280, 800}, 8, 3},
        Case{{1920, 1080}, 8, 4},
        Case{{3840, 2160}, 8, 8},
        Case{{1280, 800}, 0, 1},
        Case{{799, 800}, 2, 1},
        Case{{300, 200}, 2, 2},
        Case{{0, 0}, 5, 5},
      })
  {
    EXPECT_EQ(ui::fittingScale(c.display, c.chosen), c.used)
      << c.display.x << "x" << c.display.y << " at " << int{c.chosen};
  }
}

TEST(UiBatch, RenderingAnEmptyBatchTouchesNothing)
{
  // The stand-in material throws when used, and no GL context exists here.
  auto ui = uitest::makeUi({64, 32});
  // An empty render is a no-op that leaves the size given to makeUi unchanged.
  EXPECT_NO_THROW(ui.render());
  EXPECT_TRUE(ui.getVertices().empty());
  EXPECT_EQ(ui.getSize(), glm::ivec2(64, 32));
  // makeUi's palette has entry 15 as (15, 30, 45), the colour-15 stroke used by the outline box
  // test.
  EXPECT_EQ(ui.getPalette()[15], ui::rgba(15, 30, 45, 255));
}
} // namespace
