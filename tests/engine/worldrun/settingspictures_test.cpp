// The picture at every graphics option a player can choose: one kit level (the armed player firing, a wolf, the
// ring's objects, three lamps, a pool, striped walls, a slab in the air) and the title screen, drawn by the real engine
// at a plain setting (every effect off) and once more for each row of options. Every row's title screen, level frame
// and level frame with the inventory ring open must still fill the window and show the player, the creature and the
// ring's objects where the plain frames show them, and differ from the plain frames where the option's rule says they
// should: and only there, for an option that changes one thing. An option that shows where those frames do not look
// (the shadows' resolution) adds a view of its own.
#include "engine/frametimer.h"
#include "engine/items_qx1.h"
#include "engine/loop/frameloops.h"
#include "engine/loop/levelloop.h"
#include "engine/objects/veskobject.h"
#include "environment/skip.h"
#include "picturetesting.h"
#include "render/scene/camera.h"
#include "support/tempdir.h"
#include "support/testworld/headless.h"
#include "support/testworld/levelpieces.h"
#include "support/testworld/nosavegames.h"
#include "worldtesting.h"
#include "zemgl/gl/window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <chrono>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sstream>

namespace
{
namespace tw = testsupport::testworld;
using engine::QX1ItemId;
using picturetest::Frame;
using picturetest::Pixel;
using tw::LevelBuilder;

constexpr glm::ivec2 FrameSize{160, 100};

// The shaders' clock (the water's waves, the dither, the film grain's frame) stands at one time for the plain
// pictures and every row, so that a row's pictures differ from the plain ones by its options alone. The plain
// setting's second drawing is made at another time, an odd few seconds on, so that what moves with the clock moves
// clearly and in no period of its own: the pixels the two drawings disagree on (the waves) and the noise between
// them (the dither) are then the same on every run, however long the machine takes over a frame.
constexpr std::chrono::milliseconds PlainTime{10000};
constexpr std::chrono::milliseconds AgainTime{13700};

// The hall of 8 x 5 sectors (x 0 .. 8191, z 0 .. 5119, floor 0, ceiling -2048) with the pool east of x 6144 and
// the air above the pool. The player stands in sector (2, 2) facing east, the wolf in sector (4, 2) facing it, the
// camera behind the player. The hall's lamp hangs low over the floor in front of the camera; a very strong lamp just
// in front of the player lights it and the hall around it brightly (bright enough for bloom once every light counts
// in full); the strong lamp of the air reaches all over the hall, but as the light of a room two portals away
// (through the pool and its water surface), which the hall takes only with "more lights".
struct Lamp
{
  glm::ivec3 position;
  int16_t intensity;
  int32_t fade;
};
constexpr Lamp HallLamp{{2304, -512, 3072}, 4096, 1536};
constexpr Lamp PlayerLamp{{2000, -1024, 2400}, 32767, 3072};
constexpr Lamp AirLamp{{6400, -1536, 2560}, 8191, 8192};

// A slab of SlabSide x SlabSide x SlabSide hangs in the air over the hall's corner (sector (1, 1)), SlabHeight above
// the floor, out of the camera's sight behind the player: the light of the shadow maps shines straight down, so its
// shadow is a square on the floor, and its east edge runs along z at x = SlabCentre.x + SlabSide / 2. The frames of a
// standing model show no shadow edge (its shadow lies under its own feet); this one shows in a view from
// ShadowEdgeEye above the floor, straight down onto that edge.
constexpr int32_t SlabSide = 256;
constexpr glm::ivec2 SlabCentre{1536, 1536};
constexpr int32_t SlabHeight = 1024;
constexpr int32_t ShadowEdgeEye = 40;
// the view's turn about the vertical, so that the edge crosses the rows at every fraction of a pixel
constexpr float ShadowEdgeTurn = 0.2f;

// The title's backdrop: a teal picture of the window's shape, a colour no kit surface has.
constexpr std::array<uint8_t, 3> BackdropColor{32, 128, 120};

// The hall's walls show a texture with detail in every texel, for the texture filtering to work on: stripes one texel
// high, bright and dark in turn, of a red no kit surface has (both tones of one mix of light, so that a pixel of
// either reads as the red), over 64 x 16 texels of a block of the kit's tile that shows nothing else. Stretched over
// a wall face of a sector, a texel is 16 units wide and 128 high: on the wall beside the camera a stripe spans
// several pixels; further along the wall, seen at a grazing angle, a pixel covers many texels along the wall but less
// than a stripe up it, and only anisotropic filtering keeps the stripes apart there.
constexpr tw::KitColor StripeColor{128, 128, 205, {63, 15, 4}};
constexpr uint8_t DarkStripePaletteIndex = 206;
constexpr std::array<uint8_t, 3> DarkStripeSixBit{20, 5, 1};
constexpr glm::ivec2 StripeTexels{64, 16};

testsupport::levelfile::LevelData settingsLevel()
{
  LevelBuilder b;
  const auto [hall, pool, air] = tw::addHallAndPool(b, 8);
  (void)pool;
  for(const auto& [room, lamp] : {std::pair{hall, HallLamp}, std::pair{hall, PlayerLamp}, std::pair{air, AirLamp}})
  {
    testsupport::levelfile::LightData light;
    light.position = {lamp.position.x, lamp.position.y, lamp.position.z};
    light.intensity1 = lamp.intensity;
    light.fade1 = lamp.fade;
    b.room(room).lights.push_back(light);
  }
  // the player in pink, wide, armed, with a flash that draws nothing but lights its surroundings
  const auto pink = b.addMesh(tw::cubeMesh(192, tw::MarkerTexture));
  const std::vector<uint16_t> states(
    static_cast<std::size_t>(engine::AnimationId::AH_RIGHT) + 1, static_cast<uint16_t>(engine::VeskStateId::Stop));
  b.addSimpleModel(
    0, worldtest::ArmedPlayerBones, tw::permissiveAnimations(states, worldtest::ArmedPlayerBones, 4), pink);
  for(const uint32_t type : {1u, 2u, 3u, 4u})
  {
    tw::AnimationSpec frames;
    frames.keyframes.assign(130, tw::restKeyframe(worldtest::ArmedPlayerBones));
    b.addSimpleModel(type, worldtest::ArmedPlayerBones, {frames});
  }
  b.addSimpleModel(static_cast<uint32_t>(QX1ItemId::MuzzleFlash), 1, {}, b.addMesh(tw::emptyMesh()));
  b.addItem(0, hall, 2, 2, 16384);
  // the wolf in the kit's green, wide enough to stay in sight at a quarter of the render scale
  b.addSimpleModel(
    static_cast<uint32_t>(QX1ItemId::Wolf), tw::WolfBones, tw::wolfAnimations(), b.addMesh(tw::cubeMesh(160)));
  b.addItem(static_cast<uint16_t>(QX1ItemId::Wolf), hall, 4, 2, -16384);
  // the ring's objects in the sprites' yellow
  const auto yellow =
    b.addMesh(tw::cubeMesh(128, static_cast<uint16_t>(b.addObjectTexture(tw::SpriteColor.u, tw::SpriteColor.v))));
  for(const auto& [type, frames] : {std::pair{QX1ItemId::PassportClosed, 31}, std::pair{QX1ItemId::PassportOpening, 31},
        std::pair{QX1ItemId::Compass, 26}, std::pair{QX1ItemId::SmallMedipack, 26}})
  {
    tw::AnimationSpec animation;
    animation.keyframes.assign(static_cast<std::size_t>(frames), tw::restKeyframe(1));
    b.addSimpleModel(static_cast<uint32_t>(type), 1, {animation}, yellow);
  }
  // the slab in the air, a plain model object that casts its shadow
  b.addSimpleModel(static_cast<uint32_t>(QX1ItemId::Animating1), 1, {},
    b.addMesh(tw::cubeMesh(static_cast<int16_t>(SlabSide / 2), tw::CeilingTexture)));
  testsupport::levelfile::ItemData slab;
  slab.type = static_cast<uint16_t>(QX1ItemId::Animating1);
  slab.room = static_cast<uint16_t>(hall);
  slab.position = {SlabCentre.x, -SlabHeight, SlabCentre.y};
  slab.shade1 = -1;
  slab.shade2 = -1;
  b.addItem(slab);
  const auto stripes = b.addObjectTexture(StripeColor.u, StripeColor.v);
  b.room(hall).wallTexture = static_cast<uint16_t>(stripes);

  auto level = b.build(tw::Generation::Qx1);
  level.palette[StripeColor.paletteIndex] = {StripeColor.sixBit[0], StripeColor.sixBit[1], StripeColor.sixBit[2], 63};
  level.palette[DarkStripePaletteIndex] = {DarkStripeSixBit[0], DarkStripeSixBit[1], DarkStripeSixBit[2], 63};
  auto& tile = level.tiles8.at(0);
  for(int v = 0; v < StripeTexels.y; ++v)
    std::fill_n(tile.begin() + (StripeColor.v + v) * 256 + StripeColor.u, StripeTexels.x,
      v % 2 == 0 ? StripeColor.paletteIndex : DarkStripePaletteIndex);
  // the object texture over the stripes' texels only (at their centres, as the kit's own)
  const auto at = [](int texel)
  {
    return static_cast<uint16_t>(texel * 256 + 128);
  };
  const auto u0 = at(StripeColor.u);
  const auto u1 = at(StripeColor.u + StripeTexels.x - 1);
  const auto v0 = at(StripeColor.v);
  const auto v1 = at(StripeColor.v + StripeTexels.y - 1);
  level.objectTextures.at(stripes).uv = {{{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}};
  return level;
}

// The three pictures of one setting; for the plain setting also the pixels of each that two drawings disagree on.
// For the plain setting and a row that asks for it also the slab's shadow edge.
struct Views
{
  Frame title;
  Frame level;
  Frame ring;
  std::optional<Frame> shadowEdge;
  std::vector<bool> titleNoise;
  std::vector<bool> levelNoise;
  std::vector<bool> ringNoise;
};

// The engine, its world and the plain pictures, shared by every row.
struct Stage
{
  std::filesystem::path root;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<engine::world::World> world;
  std::unique_ptr<engine::LevelLoop> loop;
  std::filesystem::path backdrop;
  render::RenderSettings plain;
  Views plainViews;
  // the plain setting drawn a second time
  Views again;

  [[nodiscard]] engine::Presenter& presenter() const
  {
    return *engine->getPresenter();
  }

  void apply(const render::RenderSettings& settings)
  {
    engine->getEngineConfig().renderSettings = settings;
    engine->applySettings();
    // the player's flash light follows the option, as the next tick would make it
    if(auto* vesk = dynamic_cast<engine::objects::VeskObject*>(world->getPlayerObject().get()))
      vesk->updateDynamicLights();
  }

  Frame drawLevel(engine::LevelLoop& levelLoop)
  {
    Frame frame;
    while(!presenter().preFrame())
    {
    }
    presenter().captureFinishedFrame([&frame](gl::CImgWrapper& picture) { frame = picturetest::fromPicture(picture); });
    levelLoop.drawFrame(false, 1.0f, std::nullopt);
    return frame;
  }

  // The level with the inventory ring open and at rest.
  Frame drawRing()
  {
    engine::LevelLoop ringLoop{*engine, *world, false};
    for(int tick = 0; tick < engine::LevelLoop::FadeInTicks; ++tick)
      ringLoop.updateMenu();
    EXPECT_TRUE(ringLoop.openInventory(false));
    for(int tick = 0; tick < 40; ++tick)
      ringLoop.updateMenu();
    return drawLevel(ringLoop);
  }

  // The title screen as runTitleMenu draws it, its ring at rest: the frame timer's clock steps a tick at every
  // reading, the frame of the last tick is kept, and the window is then asked to close, which ends the title.
  Frame drawTitle()
  {
    constexpr int Ticks = 45;
    Frame frame;
    int readings = 0;
    engine::FrameTimer::TimePoint now{};
    auto* window = presenter().getWindow()->getWindow();
    engine->getFrameTimer() = engine::FrameTimer{[&]()
      {
        ++readings;
        if(readings == Ticks)
          presenter().captureFinishedFrame(
            [&frame](gl::CImgWrapper& picture) { frame = picturetest::fromPicture(picture); });
        if(readings == Ticks + 1)
          glfwSetWindowShouldClose(window, GLFW_TRUE);
        now += engine::FrameTimer::Period;
        return now;
      }};
    const tw::NoSavegames savegames;
    const auto result = engine::runTitleMenu(*engine, *world, backdrop, false, savegames);
    EXPECT_EQ(result, (engine::LevelLoopResultWithIndex{engine::LevelLoopResult::ExitGame, std::nullopt}));
    glfwSetWindowShouldClose(window, GLFW_FALSE);
    engine->getFrameTimer() = engine::FrameTimer{};
    return frame;
  }

  // The world as the level loop draws it, but from ShadowEdgeEye above the slab's shadow edge, straight down with
  // world x to the right: the shadow on the left, the lit floor on the right. No UI.
  Frame drawShadowEdge()
  {
    Frame frame;
    while(!presenter().preFrame())
    {
    }
    const glm::vec3 edge{SlabCentre.x + SlabSide / 2, 0, -SlabCentre.y};
    presenter().getRenderSystem().getCamera()->setViewMatrix(glm::lookAt(
      edge + glm::vec3{0, ShadowEdgeEye, 0}, edge, glm::vec3{std::sin(ShadowEdgeTurn), 0, -std::cos(ShadowEdgeTurn)}));
    auto& cameraController = world->getCameraController();
    presenter().renderWorldGeometryFramebuffers(
      world->getRooms(), world->getRoomParticles(), *world, cameraController, cameraController.traceVisiblePortals());
    presenter().captureFinishedFrame([&frame](gl::CImgWrapper& picture) { frame = picturetest::fromPicture(picture); });
    presenter().swapBuffers();
    return frame;
  }

  Views draw(const render::RenderSettings& settings, const std::string& name, bool withShadowEdge = false)
  {
    apply(settings);
    Views views{drawTitle(), drawLevel(*loop), drawRing()};
    picturetest::keepForInspection(views.title, "settings-" + name + "-title");
    picturetest::keepForInspection(views.level, "settings-" + name + "-level");
    picturetest::keepForInspection(views.ring, "settings-" + name + "-ring");
    if(withShadowEdge)
    {
      views.shadowEdge = drawShadowEdge();
      picturetest::keepForInspection(*views.shadowEdge, "settings-" + name + "-shadow-edge");
    }
    return views;
  }
};

Stage* stage = nullptr;

// ---------------------------------------------------------------------------
// What a picture shows

// The sum of a pixel's channels.
int brightness(const Pixel& p)
{
  return int{p[0]} + int{p[1]} + int{p[2]};
}

int largestChange(const Pixel& a, const Pixel& b)
{
  return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

std::array<uint8_t, 3> rgb(const Pixel& p)
{
  return {p[0], p[1], p[2]};
}

// The colours a picture of the stage is made of: the kit's, the stripes' and the backdrop's.
const std::array<std::array<uint8_t, 3>, 8> StageColors{tw::FloorColor.srgb(), tw::CeilingColor.srgb(),
  tw::WallColor.srgb(), tw::ModelColor.srgb(), tw::MarkerColor.srgb(), tw::SpriteColor.srgb(), StripeColor.srgb(),
  BackdropColor};

// Whether a pixel, lit, tinted, brightened or saturated as an option may do, still reads as the kit colour: it is
// not near black, and of the stage's colours its mix of light is nearest the kit colour's.
bool readsAs(const Pixel& p, const tw::KitColor& color, bool withBackdrop)
{
  if(std::max({p[0], p[1], p[2]}) < 24)
    return false;
  const auto shares = tw::chromaticity(rgb(p));
  const auto distance = [&shares](const std::array<uint8_t, 3>& c)
  {
    const auto other = tw::chromaticity(c);
    return std::abs(shares[0] - other[0]) + std::abs(shares[1] - other[1]) + std::abs(shares[2] - other[2]);
  };
  const auto own = distance(color.srgb());
  return std::ranges::all_of(StageColors,
    [&](const auto& c) { return c == color.srgb() || (c == BackdropColor && !withBackdrop) || distance(c) >= own; });
}

// A frame's window cells: 4 x 4 of them.
constexpr int Cells = 4;

// The pixels that are not near black.
bool isLit(const Pixel& p)
{
  return std::max({p[0], p[1], p[2]}) >= 16;
}

// The frame fills the window where the plain frame does: each cell of the plain frame that is lit in a tenth or
// more of its pixels is lit in at least half as many in the frame.
void expectFillsTheWindow(const Frame& plain, const Frame& frame)
{
  ASSERT_EQ(glm::ivec2(frame.width, frame.height), FrameSize);
  const int w = frame.width / Cells;
  const int h = frame.height / Cells;
  for(int cy = 0; cy < Cells; ++cy)
    for(int cx = 0; cx < Cells; ++cx)
    {
      int plainLit = 0;
      int lit = 0;
      for(int y = cy * h; y < (cy + 1) * h; ++y)
        for(int x = cx * w; x < (cx + 1) * w; ++x)
        {
          plainLit += isLit(plain.at(x, y)) ? 1 : 0;
          lit += isLit(frame.at(x, y)) ? 1 : 0;
        }
      if(plainLit * 10 >= w * h)
      {
        EXPECT_GE(lit * 2, plainLit) << "cell " << cx << ", " << cy << " (from the top left) is dark";
      }
    }
}

// The frame shows the kit colour where the plain frame does: of the plain frame's pixels of the colour (there are
// enough of them, from the row given down), at least half read as it in the frame within radius pixels (the title's
// backdrop is among the colours they may read as, on the title).
void expectShows(const Frame& plain, const Frame& frame, const tw::KitColor& color, const char* what, int radius = 1,
  int fromRow = 0, bool withBackdrop = false)
{
  constexpr std::size_t MinShown = 12;
  std::size_t shown = 0;
  std::size_t kept = 0;
  for(int y = fromRow; y < plain.height; ++y)
    for(int x = 0; x < plain.width; ++x)
    {
      if(!tw::showsKitColor(rgb(plain.at(x, y)), color))
        continue;
      ++shown;
      bool found = false;
      for(int dy = -radius; dy <= radius && !found; ++dy)
        for(int dx = -radius; dx <= radius && !found; ++dx)
        {
          const int fx = x + dx;
          const int fy = y + dy;
          found = fx >= 0 && fy >= 0 && fx < frame.width && fy < frame.height &&
                  readsAs(frame.at(fx, fy), color, withBackdrop);
        }
      kept += found ? 1 : 0;
    }
  ASSERT_GE(shown, MinShown) << "the plain frame shows " << what;
  EXPECT_GE(kept * 2, shown) << what << ": " << kept << " of the plain frame's " << shown << " pixels";
}

// The rows of the level frame below the HUD's bars at the top, even at twice the UI's scale (a multiple of the
// render-scale divisors, so that their blocks start there).
constexpr int BelowHud = 56;

// The checks every row's pictures pass: they fill the window and show the player, the wolf and the ring's objects.
void expectFillsAndShows(const Views& plain, const Views& row, int radius = 1)
{
  {
    SCOPED_TRACE("title");
    expectFillsTheWindow(plain.title, row.title);
    expectShows(plain.title, row.title, tw::SpriteColor, "the ring's objects", radius, 0, true);
  }
  {
    SCOPED_TRACE("level");
    expectFillsTheWindow(plain.level, row.level);
    expectShows(plain.level, row.level, tw::MarkerColor, "the player", radius);
    expectShows(plain.level, row.level, tw::ModelColor, "the wolf", radius);
  }
  {
    SCOPED_TRACE("inventory ring");
    // the world behind the ring shows at a sixteenth of its light, all but black: the level frame shows whether it
    // fills the window
    expectShows(plain.ring, row.ring, tw::SpriteColor, "the ring's objects", radius);
  }
}

// How much two pictures of one setting differ (see picturetest::Tolerance): the same picture, as far as the eye goes.
void expectUnchanged(const Frame& plain, const Frame& frame, const char* what)
{
  const picturetest::Tolerance tolerance;
  const auto difference = picturetest::compare(plain, frame, tolerance);
  EXPECT_TRUE(picturetest::withinTolerance(plain, frame, tolerance))
    << what << " changed: " << difference.outliers << " outliers, mean " << difference.mean << ", largest "
    << difference.largest;
}

// The frame's rows from the one given down.
Frame below(const Frame& frame, int fromRow)
{
  Frame part{frame.width, frame.height - fromRow, {}};
  part.pixels.assign(frame.pixels.begin() + static_cast<std::ptrdiff_t>(fromRow * frame.width), frame.pixels.end());
  return part;
}

// A pixel changed by more than the noise between two pictures of one setting: the frame's dither moves a channel by
// half a step of 8-bit linear light (a whole sRGB step and more in dark channels), so changes are measured in
// linear light; and pixels that the plain pictures' two drawings themselves disagree on (the water surface's waves),
// or that touch one, are left out.
constexpr double Changed = 0.012;

// Marks the pixels within radius of (x, y).
void markAround(std::vector<bool>& marks, const Frame& frame, int x, int y, int radius)
{
  for(int ny = std::max(0, y - radius); ny <= std::min(frame.height - 1, y + radius); ++ny)
    for(int nx = std::max(0, x - radius); nx <= std::min(frame.width - 1, x + radius); ++nx)
      marks[static_cast<std::size_t>(ny * frame.width + nx)] = true;
}

// The pixels that two drawings of one setting disagree on, and their neighbours.
std::vector<bool> noisyPixels(const Frame& a, const Frame& b)
{
  std::vector<bool> noisy(a.pixels.size(), false);
  for(int y = 0; y < a.height; ++y)
    for(int x = 0; x < a.width; ++x)
    {
      bool differs = false;
      for(std::size_t c = 0; c < 3; ++c)
        differs =
          differs || std::abs(picturetest::toLinear(a.at(x, y)[c]) - picturetest::toLinear(b.at(x, y)[c])) > Changed;
      if(differs)
        markAround(noisy, a, x, y, 1);
    }
  return noisy;
}

struct Change
{
  int x;
  int y;
  // the linear light of the frame's pixel minus the plain frame's, summed over the channels
  double brighter;
};

// A clear change, far beyond the noise: what an outline or a blur does to an edge.
constexpr double Marked = 0.05;

std::vector<Change> changes(
  const Frame& plain, const Frame& frame, const std::vector<bool>& noisy = {}, double threshold = Changed)
{
  std::vector<Change> result;
  for(int y = 0; y < plain.height; ++y)
    for(int x = 0; x < plain.width; ++x)
    {
      const auto i = static_cast<std::size_t>(y * plain.width + x);
      if(i < noisy.size() && noisy[i])
        continue;
      double largest = 0;
      double sum = 0;
      for(std::size_t c = 0; c < 3; ++c)
      {
        const double d = picturetest::toLinear(frame.pixels[i][c]) - picturetest::toLinear(plain.pixels[i][c]);
        largest = std::max(largest, std::abs(d));
        sum += d;
      }
      if(largest > threshold)
        result.push_back({x, y, sum});
    }
  return result;
}

// Whether a pixel of the plain frame lies at an edge of what it shows: a pixel within radius differs from it by
// more than a tenth of the range in some channel.
bool atEdge(const Frame& plain, int x, int y, int radius)
{
  const auto& p = plain.at(x, y);
  for(int dy = -radius; dy <= radius; ++dy)
    for(int dx = -radius; dx <= radius; ++dx)
    {
      const int nx = x + dx;
      const int ny = y + dy;
      if(nx >= 0 && ny >= 0 && nx < plain.width && ny < plain.height && largestChange(p, plain.at(nx, ny)) > 24)
        return true;
    }
  return false;
}

// Share (0 .. 1) of the changes for which the predicate holds; 1 without changes.
template <typename F> double shareOf(const std::vector<Change>& changed, const F& predicate)
{
  if(changed.empty())
    return 1.0;
  return static_cast<double>(std::ranges::count_if(changed, predicate)) / static_cast<double>(changed.size());
}
} // namespace

namespace
{
// A row of the table: the options as the player sets them (on the plain setting) and what the pictures must show.
struct Row
{
  const char* name;
  void (*set)(render::RenderSettings& settings);
  void (*check)(const Views& plain, const Views& row);
  // for a row held against another setting than the plain one: what that setting changes on the plain one
  void (*base)(render::RenderSettings& settings) = nullptr;
  // whether the row's pictures include the slab's shadow edge
  bool withShadowEdge = false;
};

std::ostream& operator<<(std::ostream& out, const Row& row)
{
  return out << row.name;
}

// World effects (those of the world's chain and its composition) change the level only: the title draws no world
// (and the ring's objects, which expectFillsAndShows finds where they were, are no world either).
void expectOnlyTheLevelChanged(const Views& plain, const Views& row)
{
  expectUnchanged(plain.title, row.title, "the title");
}

// The pixels within a pixel of one that shows the stripes (a dark stripe in the shade may be too dark to tell).
std::vector<bool> nearStripes(const Frame& frame)
{
  std::vector<bool> near(frame.pixels.size(), false);
  for(int y = 0; y < frame.height; ++y)
    for(int x = 0; x < frame.width; ++x)
      if(tw::showsKitColor(rgb(frame.at(x, y)), StripeColor))
        markAround(near, frame, x, y, 1);
  return near;
}

// The far end of the floor: the pixels within three rows of the first one from the top that shows the floor, in
// each column. Seen so flat, a pixel there covers a long run of the floor's texels, the filtering reaches the
// smallest mipmap levels, which blend the floor's block of the tile with its neighbours, and so the filtering
// changes the floor's colour there.
std::vector<bool> floorFarEnd(const Frame& frame)
{
  std::vector<bool> farEnd(frame.pixels.size(), false);
  for(int x = 0; x < frame.width; ++x)
    for(int y = 0; y < frame.height; ++y)
      if(tw::showsKitColor(rgb(frame.at(x, y)), tw::FloorColor))
      {
        for(int ny = std::max(0, y - 3); ny <= std::min(frame.height - 1, y + 3); ++ny)
          farEnd[static_cast<std::size_t>(ny * frame.width + x)] = true;
        break;
      }
  return farEnd;
}

// How sharply a frame shows the stripes: the sum of the squared differences of the red's linear light between
// neighbouring pixels (across and down) where both lie on the stripes and neither is noisy. A hard step between two
// texels counts in full, the same step spread over k pixels a k-th of it.
double stripeSharpness(const Frame& frame, const std::vector<bool>& stripes, const std::vector<bool>& noisy)
{
  const auto counted = [&](int x, int y)
  {
    const auto i = static_cast<std::size_t>(y * frame.width + x);
    return stripes[i] && !noisy[i];
  };
  double sum = 0;
  for(int y = 0; y + 1 < frame.height; ++y)
    for(int x = 0; x + 1 < frame.width; ++x)
    {
      if(!counted(x, y))
        continue;
      const double red = picturetest::toLinear(frame.at(x, y)[0]);
      for(const auto& [nx, ny] : {std::pair{x + 1, y}, std::pair{x, y + 1}})
        if(counted(nx, ny))
          sum += std::pow(red - picturetest::toLinear(frame.at(nx, ny)[0]), 2);
    }
  return sum;
}

// The filtering of the level's textures. Every texture of the kit is one colour over each surface but the walls'
// stripes, so the level changes on the stripes, which lose sharpness (the smoother filtering blends neighbouring
// texels), and nowhere else but at the floor's far end: not in the HUD, not on the objects, not on the near floor.
// Behind the ring the level's light is too dim to tell the dark stripes: there, nothing that shows a kit colour
// changes (the one-coloured surfaces, the ring's objects, the glyphs). The title shows no wall.
void expectSofterStripes(const Views& plain, const Views& row)
{
  expectFillsAndShows(plain, row);
  expectUnchanged(plain.title, row.title, "the title");

  const auto stripes = nearStripes(plain.level);
  const auto stripePixels = std::ranges::count(stripes, true);
  ASSERT_GE(stripePixels, 1000) << "the striped walls are in sight";
  const auto changed = changes(plain.level, row.level, plain.levelNoise);
  EXPECT_GE(static_cast<double>(changed.size()), 0.3 * static_cast<double>(stripePixels)) << "the stripes change";
  const auto farEnd = floorFarEnd(plain.level);
  EXPECT_GE(shareOf(changed,
              [&](const Change& c)
              {
                const auto i = static_cast<std::size_t>(c.y * plain.level.width + c.x);
                return stripes[i] || farEnd[i];
              }),
    0.98)
    << changed.size() << " changed pixels";
  EXPECT_LT(stripeSharpness(row.level, stripes, plain.levelNoise),
    0.8 * stripeSharpness(plain.level, stripes, plain.levelNoise))
    << "softer stripes";

  const auto ringChanged = changes(plain.ring, row.ring, plain.ringNoise);
  const auto kitColored = std::ranges::count_if(ringChanged,
    [&plain](const Change& c)
    {
      const auto p = rgb(plain.ring.at(c.x, c.y));
      return std::ranges::any_of(
        tw::KitColors, [&p](const tw::KitColor& color) { return tw::showsKitColor(p, color); });
    });
  EXPECT_LE(kitColored * 50, std::ssize(ringChanged)) << "of the ring's " << ringChanged.size() << " changed pixels";
}

// An option that changes nothing that the level, the title and the ring show, or nothing at all: the same setting
// again.
void expectNothingChanged(const Views& plain, const Views& row)
{
  expectUnchanged(plain.title, row.title, "the title");
  expectUnchanged(plain.level, row.level, "the level");
  expectUnchanged(plain.ring, row.ring, "the inventory ring");
}

// The soft edge of the slab's shadow, as seen from above it (Stage::drawShadowEdge): in each row of the frame, the
// pixels between the shadow (the row's left end) and the lit floor (its right end), from 15 % to 85 % of the way
// from the one's linear light to the other's; and where they lie, on average.
struct SoftEdge
{
  // pixels per row
  double width = 0;
  // the column of their middle
  double column = 0;
};

SoftEdge softEdge(const Frame& frame)
{
  constexpr int Ends = 16;
  const auto light = [&frame](int x, int y)
  {
    const auto& p = frame.at(x, y);
    return picturetest::toLinear(p[0]) + picturetest::toLinear(p[1]) + picturetest::toLinear(p[2]);
  };
  int pixels = 0;
  double columns = 0;
  for(int y = 0; y < frame.height; ++y)
  {
    double shadow = 0;
    double lit = 0;
    for(int x = 0; x < Ends; ++x)
    {
      shadow += light(x, y) / Ends;
      lit += light(frame.width - 1 - x, y) / Ends;
    }
    EXPECT_LT(shadow, 0.8 * lit) << "row " << y << ": the shadow on the left, the lit floor on the right";
    for(int x = 0; x < frame.width; ++x)
    {
      const double way = (light(x, y) - shadow) / (lit - shadow);
      if(way > 0.15 && way < 0.85)
      {
        ++pixels;
        columns += x;
      }
    }
  }
  return {static_cast<double>(pixels) / frame.height, pixels == 0 ? -1.0 : columns / pixels};
}

// The shadow maps' side in texels without and with "High Quality Shadows".
constexpr int ShadowMapSide = 1024;
constexpr int HighQualityShadowMapSide = 2048;

// A shadow map's texel covers a fixed share of the light's view of the camera's frustum, and the shadow's edge is
// softened over a fixed number of texels: the soft edge's width follows the texel's, so that with the high quality's
// maps it is ShadowMapSide / HighQualityShadowMapSide of the plain edge's (within a tenth, for the rasteriser's
// rounding). Both lie under the slab, near its edge (the blur reaches a few texels inwards): in the frame's second
// quarter from the left.
void expectSharperShadowEdge(const Views& plain, const Views& row)
{
  ASSERT_TRUE(plain.shadowEdge.has_value() && row.shadowEdge.has_value());
  const auto before = softEdge(*plain.shadowEdge);
  const auto after = softEdge(*row.shadowEdge);
  const double middle = plain.shadowEdge->width / 2.0;
  const double quarter = plain.shadowEdge->width / 4.0;
  ASSERT_GE(before.width, 4.0) << "the plain shadow edge is soft over several pixels";
  for(const auto& [edge, what] : {std::pair{before, "the plain shadow edge"}, std::pair{after, "the shadow edge"}})
  {
    EXPECT_LT(edge.column, middle) << what << " under the slab";
    EXPECT_GT(edge.column, middle - quarter) << what << " near the slab's edge";
  }
  EXPECT_NEAR(after.width / before.width, static_cast<double>(ShadowMapSide) / HighQualityShadowMapSide, 0.1)
    << "soft over " << after.width << " pixels, against " << before.width << " with the plain setting's maps";
}

// The world is drawn at a divisor's fraction of the window and copied up with hard pixel edges: the level frame
// below the HUD (which keeps the window's resolution) is made of blocks of divisor x divisor equal pixels, which the
// plain frame is not.
void expectBlocks(const Frame& plain, const Frame& frame, int divisor)
{
  const auto uniformBlocks = [divisor](const Frame& f)
  {
    int uniform = 0;
    for(int by = 0; by + divisor <= f.height; by += divisor)
      for(int bx = 0; bx + divisor <= f.width; bx += divisor)
      {
        bool same = true;
        for(int y = by; y < by + divisor && same; ++y)
          for(int x = bx; x < bx + divisor && same; ++x)
            same = largestChange(f.at(x, y), f.at(bx, by)) <= 2;
        uniform += same ? 1 : 0;
      }
    return static_cast<double>(uniform) / ((f.width / divisor) * (f.height / divisor));
  };
  EXPECT_GE(uniformBlocks(frame), 0.9) << "blocks of " << divisor << " x " << divisor;
  EXPECT_LT(uniformBlocks(plain), 0.6) << "the plain frame has finer detail";
}

void expectRenderScale(const Views& plain, const Views& row, int divisor)
{
  expectFillsAndShows(plain, row, divisor);
  expectBlocks(below(plain.level, BelowHud), below(row.level, BelowHud), divisor);
}

// Changes of a pixel's brightness in one direction only (brighter > 0: brighter), at most a few the other way.
void expectBrightnessMoved(
  const Frame& plain, const Frame& frame, const std::vector<bool>& noise, int brighter, const char* what)
{
  const auto changed = changes(plain, frame, noise);
  EXPECT_GE(changed.size(), 20u) << what;
  EXPECT_GE(shareOf(changed, [brighter](const Change& c) { return c.brighter * brighter > 0; }), 0.85) << what;
}

// Brightness and contrast work on the whole picture: every view, and most of each.
void expectAllOver(const Views& plain, const Views& row, int brighter)
{
  for(const auto& [a, b, noise, what] : {std::tuple{&plain.title, &row.title, &plain.titleNoise, "title"},
        std::tuple{&plain.level, &row.level, &plain.levelNoise, "level"},
        std::tuple{&plain.ring, &row.ring, &plain.ringNoise, "ring"}})
  {
    // the pixels clearly visible (a channel of 64 or more) change, nearly all of them
    const auto changed = changes(*a, *b, *noise);
    const auto visible = [a](const Change& c)
    {
      const auto& p = a->at(c.x, c.y);
      return std::max({p[0], p[1], p[2]}) >= 64;
    };
    const auto bright = std::ranges::count_if(a->pixels,
      [](const Pixel& p) {
        return std::max({p[0], p[1], p[2]}) >= 64;
      });
    EXPECT_GE(static_cast<double>(std::ranges::count_if(changed, visible)), 0.8 * static_cast<double>(bright))
      << what << ": most pixels change";
    EXPECT_GE(shareOf(changed, [brighter](const Change& c) { return c.brighter * brighter > 0; }), 0.95) << what;
  }
}

// Contrast moves each channel away from the middle grey (more contrast > 0) or towards it.
void expectContrast(const Views& plain, const Views& row, int more)
{
  for(const auto& [a, b, what] : {std::tuple{&plain.title, &row.title, "title"},
        std::tuple{&plain.level, &row.level, "level"}, std::tuple{&plain.ring, &row.ring, "ring"}})
  {
    int moved = 0;
    int against = 0;
    for(std::size_t i = 0; i < a->pixels.size(); ++i)
      for(std::size_t c = 0; c < 3; ++c)
      {
        const int before = std::abs(int{a->pixels[i][c]} - 128);
        const int after = std::abs(int{b->pixels[i][c]} - 128);
        if(std::abs(after - before) <= 6)
          continue;
        ++((after - before) * more > 0 ? moved : against);
      }
    EXPECT_GE(moved, 100) << what;
    EXPECT_LE(against * 20, moved) << what << ": channels moving the other way";
  }
}

// An old TV's lines: lines of the picture (rows, or columns) darker than the lines beside them (by a hundredth of
// their light, against the plain picture), over and over across the picture.
int darkLines(const Frame& plain, const Frame& frame, bool columns)
{
  const int count = columns ? frame.width : frame.height;
  const int length = columns ? frame.height : frame.width;
  std::vector<double> ratio;
  for(int line = 0; line < count; ++line)
  {
    double a = 1;
    double b = 1;
    for(int along = 0; along < length; ++along)
    {
      const int x = columns ? line : along;
      const int y = columns ? along : line;
      a += brightness(plain.at(x, y));
      b += brightness(frame.at(x, y));
    }
    ratio.push_back(b / a);
  }
  int lines = 0;
  for(std::size_t i = 1; i + 1 < ratio.size(); ++i)
    lines += ratio[i] < std::min(ratio[i - 1], ratio[i + 1]) - 0.01 ? 1 : 0;
  return lines;
}

void expectCrt(const Views& plain, const Views& row)
{
  expectFillsAndShows(plain, row, 2);
  for(const auto& [a, b, what] : {std::tuple{&plain.title, &row.title, "title"},
        std::tuple{&plain.level, &row.level, "level"}, std::tuple{&plain.ring, &row.ring, "ring"}})
    EXPECT_GE(std::max(darkLines(*a, *b, false), darkLines(*a, *b, true)), FrameSize.y / 10) << what;
}

// A change of the level's lighting: the level changes, its pixels keep their colours (only their light changes).
void expectRelit(const Views& plain, const Views& row)
{
  expectFillsAndShows(plain, row);
  const auto changed = changes(plain.level, row.level, plain.levelNoise);
  EXPECT_GE(changed.size(), 20u);
  const auto keepsColour = [&](const Change& c)
  {
    const auto& before = plain.level.at(c.x, c.y);
    return std::ranges::none_of(tw::KitColors, [&](const tw::KitColor& color)
      { return tw::showsKitColor(rgb(before), color) && !readsAs(row.level.at(c.x, c.y), color, false); });
  };
  EXPECT_GE(shareOf(changed, keepsColour), 0.9);
}

// How unevenly the floor is lit: the spread (standard deviation) of the brightness of the pixels below the HUD that
// show the floor in both frames, leaving out the noisy ones.
double floorSpread(const Frame& frame, const Frame& other, const std::vector<bool>& noisy)
{
  double sum = 0;
  double squares = 0;
  int count = 0;
  for(int y = BelowHud; y < frame.height; ++y)
    for(int x = 0; x < frame.width; ++x)
    {
      if(noisy[static_cast<std::size_t>(y * frame.width + x)] ||
         !tw::showsKitColor(rgb(frame.at(x, y)), tw::FloorColor) ||
         !tw::showsKitColor(rgb(other.at(x, y)), tw::FloorColor))
        continue;
      const double b = brightness(frame.at(x, y));
      sum += b;
      squares += b * b;
      ++count;
    }
  EXPECT_GE(count, 500) << "floor pixels";
  const double mean = sum / std::max(count, 1);
  return std::sqrt(std::max(0.0, squares / std::max(count, 1) - mean * mean));
}

// The middle of the pixels that show the kit colour.
glm::vec2 centreOf(const Frame& frame, const tw::KitColor& color)
{
  glm::vec2 sum{0, 0};
  int count = 0;
  for(int y = 0; y < frame.height; ++y)
    for(int x = 0; x < frame.width; ++x)
      if(tw::showsKitColor(rgb(frame.at(x, y)), color))
      {
        sum += glm::vec2{x, y};
        ++count;
      }
  return count == 0 ? glm::vec2{-1000, -1000} : sum / static_cast<float>(count);
}

// A pixel of a mid tone: its mean channel neither dark nor bright (a quarter to three quarters of the range).
bool isMidTone(const Pixel& p)
{
  return brightness(p) >= 3 * 64 && brightness(p) <= 3 * 192;
}

// The mean difference of the linear light of two frames' channels in each cell (row by row) over the pixels
// counted, and how many of each cell's pixels were counted.
struct CellDifferences
{
  std::vector<double> mean = std::vector<double>(Cells * Cells, 0.0);
  std::vector<int> counted = std::vector<int>(Cells * Cells, 0);
};

CellDifferences cellDifferences(const Frame& a, const Frame& b, const std::vector<bool>& leftOut)
{
  CellDifferences result;
  const int w = a.width / Cells;
  const int h = a.height / Cells;
  for(int y = 0; y < h * Cells; ++y)
    for(int x = 0; x < w * Cells; ++x)
    {
      if(leftOut[static_cast<std::size_t>(y * a.width + x)])
        continue;
      const auto cell = static_cast<std::size_t>((y / h) * Cells + x / w);
      ++result.counted[cell];
      for(std::size_t c = 0; c < 3; ++c)
        result.mean[cell] += std::abs(picturetest::toLinear(a.at(x, y)[c]) - picturetest::toLinear(b.at(x, y)[c]));
    }
  for(std::size_t cell = 0; cell < result.mean.size(); ++cell)
    result.mean[cell] /= 3.0 * std::max(result.counted[cell], 1);
  return result;
}

const Row Rows[] = {
  // the same setting again: the pictures a row is held against, drawn once more, are the same
  {"Plain", [](render::RenderSettings&) {}, expectNothingChanged},
  {"Defaults", [](render::RenderSettings& s) { s = render::RenderSettings{}; },
    [](const Views& plain, const Views& row)
    {
      expectFillsAndShows(plain, row);
    }},
  {"RenderScaleHalf",
    [](render::RenderSettings& s)
    {
      s.renderResolutionDivisorActive = true;
      s.renderResolutionDivisor = 2;
    },
    [](const Views& plain, const Views& row)
    {
      expectRenderScale(plain, row, 2);
    }},
  {"RenderScaleQuarter",
    [](render::RenderSettings& s)
    {
      s.renderResolutionDivisorActive = true;
      s.renderResolutionDivisor = 4;
    },
    [](const Views& plain, const Views& row)
    {
      expectRenderScale(plain, row, 4);
    }},
  // the UI grows: the level's HUD at its top changes and the world below it does not; the rings' texts change
  {"UiScale", [](render::RenderSettings& s) { s.uiScaleActive = true; },
    [](const Views& plain, const Views& row)
    {
      expectFillsTheWindow(plain.title, row.title);
      expectFillsTheWindow(plain.level, row.level);
      expectShows(plain.title, row.title, tw::SpriteColor, "the ring's objects", 0, 0, true);
      expectShows(plain.ring, row.ring, tw::SpriteColor, "the ring's objects", 0);
      // the wolf, far off, stands behind the grown HUD
      expectShows(plain.level, row.level, tw::MarkerColor, "the player", 0, BelowHud);
      expectUnchanged(below(plain.level, BelowHud), below(row.level, BelowHud), "the level below the HUD");
      EXPECT_GE(changes(plain.level, row.level, plain.levelNoise).size(), 20u) << "the HUD";
      EXPECT_GE(changes(plain.title, row.title, plain.titleNoise).size(), 20u) << "the title's text";
      EXPECT_GE(changes(plain.ring, row.ring, plain.ringNoise).size(), 20u) << "the ring's text";
    }},
  // Smoother filtering of the textures: neighbouring texels blend. With anisotropic filtering on, a driver may
  // filter every sample its own way whatever the two filters say (the software one does, and the option then
  // changes nothing): the row is held against anisotropic filtering off.
  {"BilinearFiltering", [](render::RenderSettings& s) { s.bilinearFiltering = true; }, expectSofterStripes,
    [](render::RenderSettings& s)
    {
      s.anisotropyActive = false;
    }},
  // Without anisotropic filtering, texels seen at a grazing angle (the stripes further along the walls) are filtered
  // over the pixel's longest extent and blur. The row is held against bilinear filtering on: with the nearest
  // filters, a driver that filters anisotropically may blend where they would not (the software one does), on
  // texels seen magnified too.
  {"NoAnisotropy", [](render::RenderSettings& s) { s.anisotropyActive = false; }, expectSofterStripes,
    [](render::RenderSettings& s)
    {
      s.bilinearFiltering = true;
    }},
  // shadow maps of twice the resolution: the slab's shadow edge is half as soft; the stage's own frames show no
  // shadow edge, and nothing changes there
  {"HighQualityShadows", [](render::RenderSettings& s) { s.highQualityShadows = true; },
    [](const Views& plain, const Views& row)
    {
      expectFillsAndShows(plain, row);
      expectNothingChanged(plain, row);
      expectSharperShadowEdge(plain, row);
    },
    nullptr, true},
};

// The world's effects.
const Row EffectRows[] = {
  // the focus is the depth at the window's middle: what lies there stays sharp; elsewhere only the outlines of
  // things blur, the inside of a surface of one colour stays as it is
  {"DepthOfField", [](render::RenderSettings& s) { s.dof = true; },
    [](const Views& plain, const Views& row)
    {
      expectFillsAndShows(plain, row);
      expectOnlyTheLevelChanged(plain, row);
      const auto changed = changes(plain.level, row.level, plain.levelNoise, Marked);
      EXPECT_GE(changed.size(), 10u);
      EXPECT_GE(shareOf(changed, [&](const Change& c) { return atEdge(plain.level, c.x, c.y, 3); }), 0.9);
      const glm::ivec2 middle = FrameSize / 2;
      EXPECT_LE(shareOf(changed,
                  [&](const Change& c) { return std::abs(c.x - middle.x) <= 4 && std::abs(c.y - middle.y) <= 4; }),
        0.02);
    }},
  // the picture is magnified about its middle, more the further out: the player at the middle stays, the wolf left
  // of it moves further left
  {"LensDistortion", [](render::RenderSettings& s) { s.lensDistortion = true; },
    [](const Views& plain, const Views& row)
    {
      expectFillsAndShows(plain, row, 6);
      expectOnlyTheLevelChanged(plain, row);
      const float middle = static_cast<float>(FrameSize.x) / 2;
      const auto player = centreOf(plain.level, tw::MarkerColor);
      const auto wolf = centreOf(plain.level, tw::ModelColor);
      ASSERT_LT(std::abs(player.x - middle), 3.0f) << "the player stands in the middle";
      ASSERT_LT(wolf.x, middle - 20) << "the wolf stands left of the middle";
      EXPECT_NEAR(centreOf(row.level, tw::MarkerColor).x, player.x, 0.5f);
      EXPECT_LT(centreOf(row.level, tw::ModelColor).x, wolf.x - 0.5f);
    }},
  // slight noise all over the world's picture, as on film most visible where the picture is neither dark nor
  // bright: in every cell, its pixels of such a tone differ from the plain frame's by more than those of a second
  // drawing of the plain setting do (whose dither lies differently)
  {"FilmGrain", [](render::RenderSettings& s) { s.filmGrain = true; },
    [](const Views& plain, const Views& row)
    {
      expectFillsAndShows(plain, row);
      expectOnlyTheLevelChanged(plain, row);
      // the grain follows each pixel's own tone: a cell is judged by its pixels of a mid tone, where it has enough
      // of them (a quarter), leaving out the noisy ones
      auto leftOut = plain.levelNoise;
      for(std::size_t i = 0; i < leftOut.size(); ++i)
        leftOut[i] = leftOut[i] || !isMidTone(plain.level.pixels[i]);
      const auto grain = cellDifferences(plain.level, row.level, leftOut);
      const auto noise = cellDifferences(plain.level, stage->again.level, leftOut);
      const int cellPixels = (FrameSize.x / Cells) * (FrameSize.y / Cells);
      int midCells = 0;
      for(std::size_t cell = 0; cell < grain.mean.size(); ++cell)
      {
        if(grain.counted[cell] * 4 < cellPixels)
          continue;
        ++midCells;
        EXPECT_GT(grain.mean[cell], 1.2 * noise.mean[cell]) << "cell " << cell % Cells << ", " << cell / Cells;
      }
      EXPECT_GE(midCells, 4);
      EXPECT_LE(picturetest::compare(plain.level, row.level, {}).mean, 12.0) << "slight";
    }},
  // shadows in crevices: pixels only darken
  {"Hbao", [](render::RenderSettings& s) { s.hbao = true; },
    [](const Views& plain, const Views& row)
    {
      expectFillsAndShows(plain, row);
      expectOnlyTheLevelChanged(plain, row);
      expectBrightnessMoved(plain.level, row.level, plain.levelNoise, -1, "darker");
    }},
  // black lines along the edges of what the picture shows
  {"Edges", [](render::RenderSettings& s) { s.edges = true; },
    [](const Views& plain, const Views& row)
    {
      expectFillsAndShows(plain, row);
      expectOnlyTheLevelChanged(plain, row);
      const auto changed = changes(plain.level, row.level, plain.levelNoise, Marked);
      EXPECT_GE(changed.size(), 20u);
      EXPECT_GE(shareOf(changed, [](const Change& c) { return c.brighter < 0; }), 0.95) << "darker";
      // the outlines follow the edges of the geometry, most of which are edges of the picture too
      EXPECT_GE(shareOf(changed, [&](const Change& c) { return atEdge(plain.level, c.x, c.y, 3); }), 0.8) << "at edges";
    }},
  // more saturated colours: a changed pixel's strongest channel pulls further from its weakest
  {"Velvia", [](render::RenderSettings& s) { s.velvia = true; },
    [](const Views& plain, const Views& row)
    {
      expectFillsAndShows(plain, row);
      expectOnlyTheLevelChanged(plain, row);
      const auto changed = changes(plain.level, row.level, plain.levelNoise);
      EXPECT_GE(changed.size(), 20u);
      const auto spread = [](const Pixel& p)
      {
        return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
      };
      EXPECT_GE(shareOf(changed,
                  [&](const Change& c) { return spread(row.level.at(c.x, c.y)) > spread(plain.level.at(c.x, c.y)); }),
        0.9);
    }},
  // smoothed edges: only pixels at an edge change clearly
  {"Fxaa", [](render::RenderSettings& s) { s.fxaaActive = true; },
    [](const Views& plain, const Views& row)
    {
      expectFillsAndShows(plain, row);
      expectOnlyTheLevelChanged(plain, row);
      const auto changed = changes(plain.level, row.level, plain.levelNoise, Marked);
      EXPECT_GE(changed.size(), 10u);
      EXPECT_GE(shareOf(changed, [&](const Change& c) { return atEdge(plain.level, c.x, c.y, 1); }), 0.85);
    }},
  // a glow around bright things (the player lit by the strong lamp, with every light counting in full):
  // pixels only brighten, and those that do lie near a bright pixel of the frame without bloom
  {"Bloom", [](render::RenderSettings& s) { s.bloom = true; },
    [](const Views& plain, const Views& row)
    {
      expectFillsAndShows(plain, row);
      expectOnlyTheLevelChanged(plain, row);
      expectBrightnessMoved(plain.level, row.level, plain.levelNoise, 1, "brighter");
      std::vector<glm::ivec2> bright;
      for(int y = 0; y < plain.level.height; ++y)
        for(int x = 0; x < plain.level.width; ++x)
          if(std::max({plain.level.at(x, y)[0], plain.level.at(x, y)[1], plain.level.at(x, y)[2]}) >= 180)
            bright.emplace_back(x, y);
      ASSERT_FALSE(bright.empty()) << "the player, brightly lit";
      const auto nearBright = [&bright](const Change& c)
      {
        return std::ranges::any_of(
          bright, [&c](const glm::ivec2& b) { return std::abs(b.x - c.x) <= 20 && std::abs(b.y - c.y) <= 20; });
      };
      EXPECT_GE(shareOf(changes(plain.level, row.level, plain.levelNoise), nearBright), 0.9);
    },
    [](render::RenderSettings& s)
    {
      s.lightingMode = 3;
    }},
  // a less choppy water surface: where the water surface shows (in the portal into the pool: the pixels that two
  // drawings of the plain setting disagree on, as its waves move) the picture varies less from pixel to pixel than
  // in either drawing of the plain setting; elsewhere nothing changes
  {"WaterDenoise", [](render::RenderSettings& s) { s.waterDenoise = true; },
    [](const Views& plain, const Views& row)
    {
      expectFillsAndShows(plain, row);
      expectOnlyTheLevelChanged(plain, row);
      const auto& water = plain.levelNoise;
      ASSERT_GE(std::ranges::count(water, true), 100) << "the water surface is in sight";
      const auto choppiness = [&water](const Frame& f)
      {
        double sum = 0;
        for(int y = 0; y + 1 < f.height; ++y)
          for(int x = 0; x + 1 < f.width; ++x)
            if(water[static_cast<std::size_t>(y * f.width + x)])
              sum += largestChange(f.at(x, y), f.at(x + 1, y)) + largestChange(f.at(x, y), f.at(x, y + 1));
        return sum;
      };
      EXPECT_LT(choppiness(row.level), std::min(choppiness(plain.level), choppiness(stage->again.level)));
      expectUnchanged(plain.level, row.level, "the level");
    }},
};

// The effects on the finished picture, title and ring included.
const Row OutputRows[] = {
  {"Brighter",
    [](render::RenderSettings& s)
    {
      s.brightnessEnabled = true;
      s.brightness = 30;
    },
    [](const Views& plain, const Views& row)
    {
      expectFillsAndShows(plain, row);
      expectAllOver(plain, row, 1);
    }},
  {"Darker",
    [](render::RenderSettings& s)
    {
      s.brightnessEnabled = true;
      s.brightness = -30;
    },
    [](const Views& plain, const Views& row)
    {
      expectFillsAndShows(plain, row);
      expectAllOver(plain, row, -1);
    }},
  {"MoreContrast",
    [](render::RenderSettings& s)
    {
      s.contrastEnabled = true;
      s.contrast = 30;
    },
    [](const Views& plain, const Views& row)
    {
      expectFillsAndShows(plain, row);
      expectContrast(plain, row, 1);
    }},
  {"LessContrast",
    [](render::RenderSettings& s)
    {
      s.contrastEnabled = true;
      s.contrast = -30;
    },
    [](const Views& plain, const Views& row)
    {
      expectFillsAndShows(plain, row);
      expectContrast(plain, row, -1);
    }},
  {"CrtVersion1",
    [](render::RenderSettings& s)
    {
      s.crtActive = true;
      s.crtVersion = 0;
    },
    expectCrt},
  {"CrtVersion2",
    [](render::RenderSettings& s)
    {
      s.crtActive = true;
      s.crtVersion = 1;
    },
    expectCrt},
  {"CrtVersion3",
    [](render::RenderSettings& s)
    {
      s.crtActive = true;
      s.crtVersion = 2;
    },
    expectCrt},
};

// The level's lights and particles.
const Row LightingRows[] = {
  // the level's own lighting only: the pools of light the lamps throw on the floor with full dynamic lighting are
  // gone, the floor is as evenly lit as the level data shade it
  {"StaticLighting", [](render::RenderSettings& s) { s.lightingModeActive = false; },
    [](const Views& plain, const Views& row)
    {
      expectFillsAndShows(plain, row);
      EXPECT_LT(floorSpread(row.level, plain.level, plain.levelNoise),
        0.5 * floorSpread(plain.level, row.level, plain.levelNoise))
        << "the floor, evenly shaded in the level data, shows no pools of light";
    },
    [](render::RenderSettings& s)
    {
      s.lightingMode = 3;
    }},
  // more of the light from the lamps: the level's surfaces change their light and keep their colours
  {"LightingMostly", [](render::RenderSettings& s) { s.lightingMode = 2; }, expectRelit},
  {"LightingFull", [](render::RenderSettings& s) { s.lightingMode = 3; }, expectRelit},
  // the lamp of the air above the pool no longer reaches into the hall: the hall darkens, nothing brightens; with
  // every light counting in full, so that one lamp's share shows
  {"FewerLights", [](render::RenderSettings& s) { s.moreLights = false; },
    [](const Views& plain, const Views& row)
    {
      expectFillsAndShows(plain, row);
      expectBrightnessMoved(plain.level, row.level, plain.levelNoise, -1, "darker");
      expectUnchanged(plain.title, row.title, "the title");
    },
    [](render::RenderSettings& s)
    {
      s.lightingMode = 3;
    }},
  // small light specks all over the room: over its dark floor they brighten the picture
  {"Dust", [](render::RenderSettings& s) { s.dustActive = true; },
    [](const Views& plain, const Views& row)
    {
      expectFillsAndShows(plain, row);
      expectUnchanged(plain.title, row.title, "the title");
      const auto changed = changes(plain.level, row.level, plain.levelNoise);
      EXPECT_GE(changed.size(), 10u);
      const auto overFloor = [&plain](const Change& c)
      {
        return tw::showsKitColor(rgb(plain.level.at(c.x, c.y)), tw::FloorColor);
      };
      std::vector<Change> onFloor;
      std::ranges::copy_if(changed, std::back_inserter(onFloor), overFloor);
      EXPECT_GE(onFloor.size(), 10u);
      EXPECT_GE(shareOf(onFloor, [](const Change& c) { return c.brighter > 0; }), 0.9) << "light specks";
      std::set<std::pair<int, int>> cells;
      for(const auto& c : changed)
        cells.emplace(c.x * Cells / FrameSize.x, c.y * Cells / FrameSize.y);
      EXPECT_GE(cells.size(), 8u) << "all over the room";
    }},
  // without the flash's light the player's surroundings darken, and nothing brightens
  {"NoMuzzleFlashLight", [](render::RenderSettings& s) { s.muzzleFlashLight = false; },
    [](const Views& plain, const Views& row)
    {
      expectFillsAndShows(plain, row);
      expectUnchanged(plain.title, row.title, "the title");
      expectBrightnessMoved(plain.level, row.level, plain.levelNoise, -1, "darker");
    }},
};

class SettingsPictures : public ::testing::TestWithParam<Row>
{
protected:
  static void SetUpTestSuite()
  {
    if(!tw::hasDisplay())
      return;
    stage = new Stage{};
    stage->root = testsupport::freshTempDir("settings-pictures");
    stage->engine = picturetest::startEngine(stage->root, FrameSize);
    // the plain setting draws small shadow maps: shadow maps of 2048 texels cost a second a frame in software
    stage->plain = stage->engine->getEngineConfig().renderSettings;
    stage->plain.highQualityShadows = false;
    stage->engine->prepareItemRun();
    stage->world = picturetest::makeWorld(*stage->engine, stage->root, settingsLevel());
    stage->loop = std::make_unique<engine::LevelLoop>(*stage->engine, *stage->world, false);
    for(int tick = 0; tick < engine::LevelLoop::FadeInTicks + 10; ++tick)
    {
      stage->world->update(false);
      engine::updateCamera(*stage->world);
      stage->loop->updateMenu();
    }
    // a pistol shot's flash in the right hand, held for every picture
    auto& vesk = dynamic_cast<engine::objects::VeskObject&>(*stage->world->getPlayerObject());
    vesk.getPlayerRecord().selectedWeaponType = engine::WeaponType::Pistols;
    vesk.setHandStatus(engine::objects::HandStatus::Combat);
    vesk.rightArm.flashTimeout = core::Frame{3};
    vesk.updateSkeletonPose();

    stage->backdrop = stage->root / "backdrop.png";
    {
      std::vector<uint8_t> rgba;
      for(int i = 0; i < 64 * 40; ++i)
        rgba.insert(rgba.end(), {BackdropColor[0], BackdropColor[1], BackdropColor[2], uint8_t{255}});
      gl::CImgWrapper picture{rgba.data(), 64, 40, false};
      picture.savePng(stage->backdrop.string());
    }
    auto& renderSystem = stage->presenter().getRenderSystem();
    renderSystem.holdFrameTimeAt(PlainTime);
    stage->plainViews = stage->draw(stage->plain, "plain", true);
    renderSystem.holdFrameTimeAt(AgainTime);
    stage->again = stage->draw(stage->plain, "plain-again");
    // every row at the plain pictures' time
    renderSystem.holdFrameTimeAt(PlainTime);
    const auto& again = stage->again;
    stage->plainViews.titleNoise = noisyPixels(stage->plainViews.title, again.title);
    stage->plainViews.levelNoise = noisyPixels(stage->plainViews.level, again.level);
    stage->plainViews.ringNoise = noisyPixels(stage->plainViews.ring, again.ring);
  }

  static void TearDownTestSuite()
  {
    if(stage != nullptr)
    {
      stage->loop.reset();
      stage->world.reset();
      stage->engine.reset();
    }
    delete stage;
    stage = nullptr;
  }

  void SetUp() override
  {
    if(!tw::hasDisplay())
      QE_SKIP_OUTSIDE_CI("no display (DISPLAY is not set)");
  }
};

TEST_P(SettingsPictures, FillsTheWindowShowsWhatThePlainFrameShowsAndDiffersWhereTheOptionSays)
{
  ASSERT_NE(stage, nullptr);
  const auto& row = GetParam();
  auto settings = stage->plain;
  std::optional<Views> base;
  if(row.base != nullptr)
  {
    row.base(settings);
    base = stage->draw(settings, std::string{row.name} + "-base", row.withShadowEdge);
    base->titleNoise = stage->plainViews.titleNoise;
    base->levelNoise = stage->plainViews.levelNoise;
    base->ringNoise = stage->plainViews.ringNoise;
  }
  row.set(settings);
  const auto views = stage->draw(settings, row.name, row.withShadowEdge);
  row.check(base.has_value() ? *base : stage->plainViews, views);
}

std::string rowName(const ::testing::TestParamInfo<Row>& info)
{
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Scale, SettingsPictures, ::testing::ValuesIn(Rows), rowName);
INSTANTIATE_TEST_SUITE_P(Effects, SettingsPictures, ::testing::ValuesIn(EffectRows), rowName);
INSTANTIATE_TEST_SUITE_P(Output, SettingsPictures, ::testing::ValuesIn(OutputRows), rowName);
INSTANTIATE_TEST_SUITE_P(Lighting, SettingsPictures, ::testing::ValuesIn(LightingRows), rowName);
} // namespace
