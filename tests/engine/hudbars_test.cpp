// The HUD bars against a recording UI batch: what is drawn, where and how opaque, call by call.
#include "engine/hudbars.h"
#include "ui/ui.h"
#include "zemgl/gl/renderstate.h"

#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <vector>

namespace
{
// The batch is only recorded, never rendered.
class RecordingMaterial final : public ui::BatchMaterial
{
public:
  [[nodiscard]] const gl::Program& getProgram() const override
  {
    throw std::logic_error{"not rendered"};
  }
  [[nodiscard]] gl::RenderState getRenderState() const override
  {
    throw std::logic_error{"not rendered"};
  }
  void bindParameters(const glm::ivec2& /*viewport*/) const override
  {
  }
};

constexpr size_t VerticesPerQuad = 4;
// a box, four frame lines and fifteen gradient lines
constexpr size_t QuadsPerFullBar = 20;

ui::Palette opaquePalette()
{
  ui::Palette palette{};
  for(auto& color : palette)
    color = ui::rgba(200, 100, 50, 255);
  return palette;
}

// One call; the health bar's alpha (0 .. 255), or -1 when nothing was drawn.
struct Drawn
{
  int alpha = -1;
  size_t quads = 0;
  glm::vec2 firstCorner{};
};

Drawn drawOnce(engine::HudBars& bars, const engine::HudBarsSubject& vesk, bool pulse = false)
{
  ui::Ui batch{gsl_lite::make_shared<RecordingMaterial>(), opaquePalette(), {320, 200}};
  bars.draw(batch, batch.getPalette(), vesk, pulse);
  const auto& vertices = batch.getVertices();
  if(vertices.empty())
    return {};
  return {static_cast<int>(std::lround(vertices.front().colorTopLeft.a * 255)), vertices.size() / VerticesPerQuad,
    vertices.front().position};
}

engine::HudBarsSubject withHealth(int health)
{
  engine::HudBarsSubject vesk;
  vesk.health = core::Health{health};
  return vesk;
}
} // namespace

TEST(HudBars, HiddenAtStartThenADropShowsFadesAndHides)
{
  engine::HudBars bars;
  EXPECT_EQ(drawOnce(bars, withHealth(1000)).alpha, -1) << "full health, nothing happening";

  // 1000 -> 500 moves 33 per call: 16 calls
  int calls = 0;
  std::vector<int> alphas;
  while(bars.getDrawnHealth() != 500)
  {
    alphas.push_back(drawOnce(bars, withHealth(500)).alpha);
    ASSERT_LT(++calls, 100);
  }
  EXPECT_EQ(calls, 16);
  // then steady: opaque while the countdown runs, a 39-call fade, hidden
  for(int i = 0; i < 100; ++i)
    alphas.push_back(drawOnce(bars, withHealth(500)).alpha);
  const auto opaque = std::count(alphas.begin(), alphas.end(), 255);
  EXPECT_EQ(opaque, 16 + 39) << "the last change call and 39 more";
  const auto firstFade = alphas.begin() + opaque;
  EXPECT_EQ(*firstFade, 249);
  EXPECT_EQ(*(firstFade + 19), 128);
  EXPECT_EQ(*(firstFade + 38), 7);
  EXPECT_EQ(*(firstFade + 39), -1) << "hidden after the fade";
  EXPECT_TRUE(std::is_sorted(firstFade, firstFade + 39, std::greater<>{}));
}

TEST(HudBars, WeaponsDrawnOrDeathKeepTheHealthBarShown)
{
  struct Case
  {
    int health;
    engine::objects::HandStatus hands;
  };
  for(const auto& [health, hands] : {Case{1000, engine::objects::HandStatus::Combat},
        Case{0, engine::objects::HandStatus::None}, Case{-50, engine::objects::HandStatus::None}})
  {
    engine::HudBars bars;
    auto vesk = withHealth(health);
    vesk.handStatus = hands;
    for(int i = 0; i < 100; ++i)
      std::ignore = drawOnce(bars, vesk);
    const auto drawn = drawOnce(bars, vesk);
    EXPECT_EQ(drawn.alpha, 255) << health;
    EXPECT_EQ(drawn.quads, health > 0 ? QuadsPerFullBar : QuadsPerFullBar - 15) << "an empty bar has no lines";
  }
}

TEST(HudBars, LowHealthPulsesWithItsPeriod)
{
  engine::HudBars bars;
  // reach 150 and let the countdown run out
  for(int i = 0; i < 200; ++i)
    std::ignore = drawOnce(bars, withHealth(150), true);
  ASSERT_EQ(bars.getDrawnHealth(), 150);

  // at 200 health or less the pulse repeats every 15 calls, swinging from the faded alpha (0) towards 128
  std::vector<int> alphas;
  for(int i = 0; i < 30; ++i)
    alphas.push_back(drawOnce(bars, withHealth(150), true).alpha);
  for(size_t i = 0; i < 15; ++i)
    EXPECT_EQ(alphas[i], alphas[i + 15]) << i;
  EXPECT_EQ(*std::min_element(alphas.begin(), alphas.end()), 0);
  EXPECT_EQ(*std::max_element(alphas.begin(), alphas.end()), 119) << "f = 7 / 7.5 at the top of an odd period";

  EXPECT_EQ(drawOnce(bars, withHealth(150), false).alpha, -1) << "without the pulse the faded bar is hidden";
}

TEST(HudBars, TheAirBarShowsInWaterAtTheTopRight)
{
  engine::HudBars bars;
  auto vesk = withHealth(1000);
  EXPECT_EQ(drawOnce(bars, vesk).quads, 0u);
  for(const int state : {1, 2})
  {
    vesk.underwaterState = state;
    vesk.air = 900;
    const auto drawn = drawOnce(bars, vesk);
    EXPECT_EQ(drawn.quads, QuadsPerFullBar);
    EXPECT_EQ(drawn.firstCorner, glm::vec2(320 - 311, 7));
  }
}

namespace
{
// Every entry its own colour and alpha, so that a bar drawn from a wrong index shows it.
ui::Palette distinctPalette()
{
  ui::Palette palette{};
  for(size_t i = 0; i < palette.size(); ++i)
    palette[i] = ui::rgba(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7 + 3),
      static_cast<uint8_t>(100 + i % 150));
  return palette;
}

// The mix of two colours with a bias of 0 .. 255 towards b: b x bias / 255 + (255 - bias) x a / 255 per channel.
ui::Color mixed(const ui::Color& a, const ui::Color& b, int bias)
{
  ui::Color result{};
  for(size_t i = 0; i < 4; ++i)
    result.channels[i] = static_cast<uint8_t>(b.channels[i] * bias / 255 + (255 - bias) * a.channels[i] / 255);
  return result;
}

// The colour of each quad of one bar, in drawing order: box, lower-right lines, upper-left lines, gradient lines.
std::vector<glm::vec4> quadColours(const ui::Ui& batch, size_t firstQuad, size_t quads)
{
  std::vector<glm::vec4> colours;
  for(size_t q = firstQuad; q < firstQuad + quads; ++q)
    colours.emplace_back(batch.getVertices().at(q * VerticesPerQuad).colorTopLeft);
  return colours;
}

// The colours one bar is drawn with, in the order of quadColours: box, two lower-right lines, two upper-left lines,
// then the 15 gradient lines. Line i lies at f = i / 14 of the gradient c0 .. c4: k = floor(5f), and between c[k]
// and c[k + 1] with the bias int((5f - k) x 256); from k = 4 on (lines 12 .. 14) c4.
std::vector<glm::vec4> expectedBar(const ui::Color& box, const ui::Color& lowerRight, const ui::Color& upperLeft,
  const std::array<ui::Color, 5>& gradient)
{
  std::vector<glm::vec4> colours{ui::premultiplied(box), ui::premultiplied(lowerRight),
    ui::premultiplied(lowerRight), ui::premultiplied(upperLeft), ui::premultiplied(upperLeft)};
  for(int i = 0; i < 15; ++i)
  {
    const auto scaled = static_cast<float>(i) / 14 * 5;
    const auto k = static_cast<int>(std::floor(scaled));
    const auto bias = static_cast<int>((scaled - static_cast<float>(k)) * 256);
    const auto colour = k >= 4 ? gradient[4]
                        : bias >= 255 ? gradient[static_cast<size_t>(k) + 1]
                                      : mixed(gradient[static_cast<size_t>(k)], gradient[static_cast<size_t>(k) + 1], bias);
    colours.emplace_back(ui::premultiplied(colour));
  }
  return colours;
}
} // namespace

TEST(HudBars, EachPartOfTheBarsTakesItsOwnPaletteEntry)
{
  // in water with half its air, health just dropped from 1000: both bars, the health bar fully opaque
  engine::HudBars bars;
  auto vesk = withHealth(900);
  vesk.underwaterState = 1;
  vesk.air = 900;
  ui::Ui batch{gsl_lite::make_shared<RecordingMaterial>(), distinctPalette(), {320, 200}};
  bars.draw(batch, batch.getPalette(), vesk, false);
  ASSERT_EQ(batch.getVertices().size(), 2 * QuadsPerFullBar * VerticesPerQuad);
  const auto& palette = batch.getPalette();

  // the air bar first, in the palette's own alpha: box 0, lines 17 and 19, gradient 32, 41, 32, 19, 21
  EXPECT_EQ(quadColours(batch, 0, QuadsPerFullBar),
    expectedBar(palette[0], palette[17], palette[19], {palette[32], palette[41], palette[32], palette[19], palette[21]}));

  // the health bar: box 0, lines 17 and 19, gradient 8, 11, 8, 6, 24, each with the bar's alpha (255)
  const auto opaque = [&palette](size_t index) { return ui::withAlpha(palette[index], 255); };
  EXPECT_EQ(quadColours(batch, QuadsPerFullBar, QuadsPerFullBar),
    expectedBar(opaque(0), opaque(17), opaque(19), {opaque(8), opaque(11), opaque(8), opaque(6), opaque(24)}));
}
