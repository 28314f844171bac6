// The HUD bars against a recording UI batch: what is drawn, where and how opaque, call by call.
#include "engine/hudbars.h"
#include "ui/ui.h"
#include "zemgl/gl/renderstate.h"

#include <gtest/gtest.h>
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
