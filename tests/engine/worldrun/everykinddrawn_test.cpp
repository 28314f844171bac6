// Every kind of thing a level draws shows in the level loop's own frames: for each, a kit level is played twice, once
// with the thing and once without it (its meshes swapped for a mesh of no faces, or the thing left out), and the two
// finished frames must differ where the thing projects, showing there the one colour of the kit that only the thing
// wears. Each thing wears a colour nothing else in its level has: meshes the marker's pink, sprites and sprite
// particles the sprites' yellow, the ghost the marker's pink as its colour, the room its dark-blue floor. A ghost is
// drawn over a translucent thing behind it and under one in front of it, and the dust behind it shows through it.
#include "engine/ghosting/ghostframe.h"
#include "engine/ghosting/ghostmodel.h"
#include "engine/items_qx1.h"
#include "engine/loop/levelloop.h"
#include "engine/loop/loopmenuworld.h"
#include "engine/objectmanager.h"
#include "engine/objects/modelobject.h"
#include "engine/objects/shatter.h"
#include "engine/objects/spriteobject.h"
#include "engine/objects/veskobject.h"
#include "engine/spriteparticles.h"
#include "environment/skip.h"
#include "menu/menudisplay.h"
#include "picturetesting.h"
#include "render/scene/camera.h"
#include "render/scene/node.h"
#include "support/tempdir.h"
#include "support/testworld/headless.h"
#include "support/testworld/levelpieces.h"
#include "support/testworld/scriptedrandom.h"
#include "ui/ui.h"
#include "worldtesting.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <array>
#include <bitset>
#include <glm/common.hpp>
#include <glm/vector_relational.hpp>
#include <optional>
#include <sstream>

namespace
{
namespace tw = testsupport::testworld;
using engine::QX1ItemId;
using tw::LevelBuilder;

// types without a class of their own: a model object to shatter
constexpr uint16_t ModelType = 1;
constexpr uint32_t StaticMeshId = 7;

// The hall: 8 x 5 sectors (x 0 .. 8191, z 0 .. 5119), 2048 high. The player stands in sector (2, 2) facing east
// (+x), the thing looked for in sector (4, 2) ahead of it, the camera settled behind the player.
constexpr glm::ivec3 ThingPosition{4608, 0, 2560};
constexpr glm::ivec3 PlayerPosition{2560, 0, 2560};
// twice the other picture tests' frame: the sprites and particles are small
constexpr glm::ivec2 FrameSize{320, 200};
// a point of the frame (normalised device coordinates) where the camera sees the hall's ceiling
constexpr glm::vec2 CeilingSightNdc{-0.6f, 0.92f};

using picturetest::renderPoint;
using picturetest::screenPoint;

bool showsColor(const picturetest::Pixel& pixel, const tw::KitColor& color)
{
  return tw::showsKitColor({pixel[0], pixel[1], pixel[2]}, color);
}

glm::dvec3 linearOf(const picturetest::Pixel& p)
{
  return {picturetest::toLinear(p[0]), picturetest::toLinear(p[1]), picturetest::toLinear(p[2])};
}

// The ghost's colour (the marker's sRGB bytes / 255, which the ghost shader takes as linear light) and the alpha the
// ghost shader gives a fragment: mix(0.25, 0.6, facing), facing the |cosine| between its normal and the view.
constexpr double GhostMinAlpha = 0.25;
constexpr double GhostMaxAlpha = 0.6;

// The alpha by which the pixel with a ghost is the pixel without it mixed towards the ghost's colour, if it is so
// mixed by one alpha the ghost shader gives: the colour target blends the ghost as colour x alpha + behind x (1 -
// alpha), in linear light, so each channel in which the colour and what lies behind differ enough yields the alpha
// (with - behind) / (colour - behind), and they must agree. A margin of 0.1 on the alpha and on the channels'
// agreement takes the 8-bit rounding of dark channels and the composition's dither.
std::optional<double> ghostAlpha(
  const picturetest::Pixel& with, const picturetest::Pixel& without, const tw::KitColor& color)
{
  const auto w = linearOf(with);
  const auto b = linearOf(without);
  const auto srgb = color.srgb();
  const glm::dvec3 c{srgb[0] / 255.0, srgb[1] / 255.0, srgb[2] / 255.0};
  constexpr double Margin = 0.1;
  // channels where colour and behind differ by less say nothing about the alpha
  constexpr double Telling = 0.03;
  double low = 1;
  double high = 0;
  int telling = 0;
  for(glm::length_t i = 0; i < 3; ++i)
  {
    if(std::abs(c[i] - b[i]) < Telling)
      continue;
    const double alpha = (w[i] - b[i]) / (c[i] - b[i]);
    low = std::min(low, alpha);
    high = std::max(high, alpha);
    ++telling;
  }
  if(telling >= 2 && low >= GhostMinAlpha - Margin && high <= GhostMaxAlpha + Margin && high - low <= Margin)
    return (low + high) / 2;
  return std::nullopt;
}

bool mixedTowards(const picturetest::Pixel& with, const picturetest::Pixel& without, const tw::KitColor& color)
{
  return ghostAlpha(with, without, color).has_value();
}

enum class View
{
  // the level loop's frame
  Level,
  // the level loop's frame with the inventory ring open
  InventoryRing,
  // the title screen's ring over the level
  TitleRing,
};

class Stage;

struct Case
{
  const char* name;
  // the colour only the thing wears
  tw::KitColor color;
  View view;
  // Adds the thing to the level, its meshes being mesh (the marker's cube, or a mesh of no faces without the thing).
  void (*build)(LevelBuilder& b, std::size_t hall, std::size_t mesh, bool with);
  // After the level has settled, before the frame: what the thing needs at run time. Returns the point (in the
  // renderer's space) where the thing shows, if it differs from ThingPosition's middle.
  std::optional<glm::vec3> (*act)(Stage& stage, bool with);
  // Seen through (the ghost): where it shows, the frame is the frame without it mixed towards the colour.
  bool seeThrough = false;
  // When given, changes the loaded level before the world is made of it.
  void (*alter)(loader::file::level::Level&) = nullptr;
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
  return out << c.name;
}

class Stage
{
public:
  Stage(engine::Engine& engine, const std::filesystem::path& root, const Case& c, bool with)
      : m_engine{&engine}
  {
    LevelBuilder b;
    const auto [hall, pool, air] = tw::addHallAndPool(b, 8);
    (void)pool;
    (void)air;
    m_mesh = b.addMesh(with ? tw::cubeMesh(128, tw::MarkerTexture) : tw::emptyMesh());
    c.build(b, hall, m_mesh, with);
    if(!b.hasModel(0))
      worldtest::addPlayerModel(b);
    b.addItem(0, hall, 2, 2, 16384);

    // as before every level the engine runs
    m_engine->prepareItemRun();
    m_world = picturetest::makeWorld(*m_engine, root, b, c.alter);
    m_loop = std::make_unique<engine::LevelLoop>(*m_engine, *m_world, false);
    for(int tick = 0; tick < engine::LevelLoop::FadeInTicks + 10; ++tick)
    {
      m_world->update(false);
      engine::updateCamera(*m_world);
      m_loop->updateMenu();
    }
  }

  ~Stage()
  {
    m_ghost.reset();
    m_loop.reset();
    m_world.reset();
  }

  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  // The next frame of the view, read back from the finished backbuffer.
  picturetest::Frame drawFrame(View view)
  {
    picturetest::Frame frame;
    auto& presenter = *m_engine->getPresenter();
    presenter.captureFinishedFrame([&frame](gl::CImgWrapper& picture) { frame = picturetest::fromPicture(picture); });
    if(view == View::TitleRing)
      drawTitleRing();
    else
      m_loop->drawFrame(false, 1.0f, std::nullopt);
    EXPECT_EQ(frame.width, FrameSize.x);
    return frame;
  }

  [[nodiscard]] engine::world::World& world()
  {
    return *m_world;
  }
  [[nodiscard]] engine::LevelLoop& loop()
  {
    return *m_loop;
  }
  [[nodiscard]] std::size_t mesh() const
  {
    return m_mesh;
  }
  [[nodiscard]] render::scene::Camera& camera()
  {
    return *m_engine->getPresenter()->getRenderSystem().getCamera();
  }
  void keepGhost(std::shared_ptr<engine::ghosting::GhostModel> ghost)
  {
    m_ghost = std::move(ghost);
  }
  [[nodiscard]] const std::shared_ptr<engine::ghosting::GhostModel>& ghost() const noexcept
  {
    return m_ghost;
  }

private:
  // The title screen's ring as runTitleMenu draws it, after enough ticks for the ring to open, without a backdrop.
  void drawTitleRing()
  {
    auto& presenter = *m_engine->getPresenter();
    engine::LoopMenuWorld menuWorld{*m_engine, *m_world, false};
    menu::MenuDisplay display{
      menu::MenuDisplayMode::Title, menu::PassportPageMode::NewGame, false, menuWorld, presenter.getRenderViewport()};
    for(int tick = 0; tick < 40; ++tick)
      display.update(menuWorld);
    while(!presenter.preFrame())
    {
    }
    auto ui = engine::makeFrameUi(*m_engine, *m_world);
    display.renderObjectsToFramebuffer(menuWorld);
    display.draw(ui, menuWorld);
    presenter.withBackbuffer([&display, &menuWorld]() { display.renderToScreen(menuWorld); });
    presenter.renderUiToBackbuffer(ui, 1.0f);
    presenter.swapBuffers();
  }

  engine::Engine* m_engine;
  std::unique_ptr<engine::world::World> m_world;
  std::unique_ptr<engine::LevelLoop> m_loop;
  std::size_t m_mesh = 0;
  std::shared_ptr<engine::ghosting::GhostModel> m_ghost;
};

std::optional<glm::vec3> nothingToDo(Stage&, bool)
{
  return std::nullopt;
}

// A level holds only the meshes its models and static meshes use: a model of the thing's mesh, not placed, for the
// ghost to show.
void addGhostModel(LevelBuilder& b, std::size_t, std::size_t mesh, bool)
{
  b.addSimpleModel(ModelType, 1, {}, mesh);
}

// A ghost in the marker's colour of one bone showing the thing's mesh (addGhostModel), its middle at a point of the
// renderer's space. A frame names a mesh by its number in the level's mesh list, which the player's recorder finds
// as the entry holding the bone's mesh.
void addGhost(Stage& stage, const glm::vec3& at)
{
  auto& world = stage.world();
  const auto& model = world.getWorldGeometry().findAnimatedModelForType(core::TypeId{ModelType});
  ASSERT_NE(model, nullptr);
  const auto& meshes = world.getWorldGeometry().getMeshes();
  const auto shown = std::ranges::find_if(
    meshes, [&model](const engine::world::Mesh& mesh) { return mesh.meshData == model->bones.at(0).mesh; });
  ASSERT_NE(shown, meshes.end());
  engine::ghosting::GhostFrame frame;
  frame.roomIndex = 0;
  frame.modelMatrix = glm::translate(glm::mat4{1.0f}, at);
  frame.bones.resize(1);
  frame.bones[0].meshIndex = static_cast<uint16_t>(shown - meshes.begin());
  frame.bones[0].visible = true;
  auto ghost = std::make_shared<engine::ghosting::GhostModel>();
  ghost->setColor(gl::SRGB8{{tw::MarkerColor.srgb()[0], tw::MarkerColor.srgb()[1], tw::MarkerColor.srgb()[2]}});
  ghost->apply(world, frame);
  engine::ghosting::attachToVisibleRoom(world.getRooms(), gsl_lite::make_not_null(ghost));
  stage.keepGhost(ghost);
}

// The ring menu's objects, each the thing's mesh, the passport opening over its frames.
void addRingModels(LevelBuilder& b, std::size_t mesh)
{
  for(const auto& [type, frames] : {std::pair{QX1ItemId::PassportClosed, 31},
        std::pair{QX1ItemId::PassportOpening, 31}, std::pair{QX1ItemId::Compass, 26},
        std::pair{QX1ItemId::SmallMedipack, 26}})
  {
    tw::AnimationSpec animation;
    animation.keyframes.assign(static_cast<std::size_t>(frames), tw::restKeyframe(1));
    b.addSimpleModel(static_cast<uint32_t>(type), 1, {animation}, mesh);
  }
}

const Case Cases[] = {
  {"Room", tw::FloorColor, View::Level,
    [](LevelBuilder& b, std::size_t hall, std::size_t, bool with)
    {
      for(std::size_t room = 0; room < b.roomCount(); ++room)
        b.room(room).faces = with;
      (void)hall;
    },
    nothingToDo},
  {"StaticMesh", tw::MarkerColor, View::Level,
    [](LevelBuilder& b, std::size_t hall, std::size_t mesh, bool)
    {
      // flags 2: drawn
      b.addStaticMesh(StaticMeshId, mesh, {-128, 128, -256, 0, -128, 128}, 2);
      b.room(hall).placeStaticMesh(StaticMeshId, 4, 2);
    },
    nothingToDo},
  {"Player", tw::MarkerColor, View::Level,
    [](LevelBuilder& b, std::size_t, std::size_t mesh, bool)
    {
      const std::vector<uint16_t> states(static_cast<std::size_t>(engine::AnimationId::SPIKED) + 1,
        static_cast<uint16_t>(engine::VeskStateId::Stop));
      b.addSimpleModel(0, 1, tw::permissiveAnimations(states, 1, 4), mesh);
    },
    [](Stage&, bool) -> std::optional<glm::vec3> { return renderPoint(PlayerPosition + glm::ivec3{0, -128, 0}); }},
  {"Creature", tw::MarkerColor, View::Level,
    [](LevelBuilder& b, std::size_t hall, std::size_t mesh, bool)
    {
      b.addSimpleModel(static_cast<uint32_t>(QX1ItemId::Wolf), tw::WolfBones, tw::wolfAnimations(), mesh);
      b.addItem(static_cast<uint16_t>(QX1ItemId::Wolf), hall, 4, 2, -16384);
    },
    nothingToDo},
  {"Door", tw::MarkerColor, View::Level,
    [](LevelBuilder& b, std::size_t hall, std::size_t mesh, bool)
    {
      b.addSimpleModel(static_cast<uint32_t>(QX1ItemId::Door1), 1, {}, mesh);
      b.addItem(static_cast<uint16_t>(QX1ItemId::Door1), hall, 4, 2);
    },
    nothingToDo},
  {"SpritePickup", tw::SpriteColor, View::Level,
    [](LevelBuilder& b, std::size_t hall, std::size_t, bool with)
    {
      b.addSpriteSequence(static_cast<uint32_t>(QX1ItemId::SmallMedipackSprite));
      if(with)
        b.addItem(static_cast<uint16_t>(QX1ItemId::SmallMedipackSprite), hall, 4, 2);
    },
    nothingToDo},
  {"Particle", tw::SpriteColor, View::Level,
    [](LevelBuilder& b, std::size_t, std::size_t, bool)
    { b.addSpriteSequence(static_cast<uint32_t>(QX1ItemId::Sparkles), 4); },
    [](Stage& stage, bool with) -> std::optional<glm::vec3>
    {
      const glm::ivec3 at = ThingPosition + glm::ivec3{0, -256, 0};
      if(with)
      {
        auto& world = stage.world();
        world.getObjectManager().registerParticle(gsl_lite::make_shared<engine::SparkleParticle>(
          engine::Location{gsl_lite::make_not_null(&world.getRooms().front()),
            core::GenericVec<core::Length>{core::Length{at.x}, core::Length{at.y}, core::Length{at.z}}},
          world));
      }
      // a tick hands the world's particles to the rooms they are in, which draw them
      stage.world().update(false);
      return renderPoint(at);
    }},
  {"MuzzleFlash", tw::MarkerColor, View::Level,
    [](LevelBuilder& b, std::size_t, std::size_t mesh, bool)
    {
      const std::vector<uint16_t> states(static_cast<std::size_t>(engine::AnimationId::AH_RIGHT) + 1,
        static_cast<uint16_t>(engine::VeskStateId::Stop));
      b.addSimpleModel(0, worldtest::ArmedPlayerBones,
        tw::permissiveAnimations(states, worldtest::ArmedPlayerBones, 4));
      for(const uint32_t type : {1u, 2u, 3u, 4u})
      {
        tw::AnimationSpec frames;
        frames.keyframes.assign(130, tw::restKeyframe(worldtest::ArmedPlayerBones));
        b.addSimpleModel(type, worldtest::ArmedPlayerBones, {frames});
      }
      b.addSimpleModel(static_cast<uint32_t>(QX1ItemId::MuzzleFlash), 1, {}, mesh);
    },
    [](Stage& stage, bool) -> std::optional<glm::vec3>
    {
      // a pistol shot's flash in the right hand, posed as the player's pose shows it
      auto& vesk = dynamic_cast<engine::objects::VeskObject&>(*stage.world().getPlayerObject());
      vesk.getPlayerRecord().selectedWeaponType = engine::WeaponType::Pistols;
      vesk.setHandStatus(engine::objects::HandStatus::Combat);
      vesk.rightArm.flashTimeout = core::Frame{3};
      vesk.updateSkeletonPose();
      EXPECT_TRUE(vesk.getMuzzleFlashRight()->isVisible());
      return glm::vec3{vesk.getMuzzleFlashRight()->getModelMatrix() * glm::vec4{0, 128, 0, 1}};
    }},
  {"ShatteredPiece", tw::MarkerColor, View::Level,
    [](LevelBuilder& b, std::size_t hall, std::size_t mesh, bool)
    {
      b.addSimpleModel(ModelType, 1, {}, mesh);
      b.addItem(ModelType, hall, 4, 2);
    },
    [](Stage& stage, bool) -> std::optional<glm::vec3>
    {
      auto& model = dynamic_cast<engine::objects::ModelObject&>(*stage.world().getObjectManager().getObject(0));
      // the piece's heading, speed (none) and fall speed (200 up, halved for a piece that is not the torso boss's):
      // it rises straight up from where the model stood instead of flying off at random, maybe out of sight
      tw::ScriptedRandom random{true};
      random.queueSigned({0})
        .queueBounded(core::Length{256}, core::Length{0})
        .queueBounded(core::Length{-256}, core::Length{-200});
      (void)engine::objects::shatterModel(model, std::bitset<32>{}.set(), core::Length{0});
      // the piece flies off from where the model stood, the model's part hidden: it shows where the tick moved it
      stage.world().update(false);
      const auto& particles = stage.world().getObjectManager().getParticles();
      if(particles.empty())
        return std::nullopt;
      const auto& at = (*particles.begin())->location.position;
      return renderPoint({at.x.get(), at.y.get(), at.z.get()});
    }},
  {"Ghost", tw::MarkerColor, View::Level, addGhostModel,
    [](Stage& stage, bool with) -> std::optional<glm::vec3>
    {
      if(with)
        addGhost(stage, renderPoint(ThingPosition));
      return std::nullopt;
    },
    true},
  {"GhostBeforeCeiling", tw::MarkerColor, View::Level, addGhostModel,
    [](Stage& stage, bool with) -> std::optional<glm::vec3>
    {
      // Up in the frame's top left, where the camera sees the ceiling's grey: a colour x alpha^2 blend, which passes
      // for colour x alpha over the dark floor, tells itself apart there. The ghost stands on the line of sight
      // through that point of the frame, four fifths of the way from the eye to the ceiling.
      (void)stage.drawFrame(View::Level);
      const glm::mat4 unproject = glm::inverse(stage.camera().getViewProjectionMatrix());
      const auto point = [&unproject](float depth)
      {
        const auto p = unproject * glm::vec4{CeilingSightNdc, depth, 1.0f};
        return glm::vec3{p} / p.w;
      };
      const auto nearPoint = point(-1.0f);
      const auto farPoint = point(1.0f);
      // the ceiling, 2048 up: y 2048 in the renderer's space
      const float toCeiling = (2048.0f - nearPoint.y) / (farPoint.y - nearPoint.y);
      const glm::vec3 at = nearPoint + (farPoint - nearPoint) * (toCeiling * 0.8f);
      if(with)
        addGhost(stage, at);
      return at;
    },
    true},
  {"InventoryRingItem", tw::MarkerColor, View::InventoryRing,
    [](LevelBuilder& b, std::size_t, std::size_t mesh, bool) { addRingModels(b, mesh); },
    [](Stage& stage, bool) -> std::optional<glm::vec3>
    {
      stage.loop().openInventory(false);
      for(int tick = 0; tick < 40; ++tick)
        stage.loop().updateMenu();
      return std::nullopt;
    }},
  {"TitleRingItem", tw::MarkerColor, View::TitleRing,
    [](LevelBuilder& b, std::size_t, std::size_t mesh, bool) { addRingModels(b, mesh); }, nothingToDo},
};

// A table of pictures, skipped without a display (outside CI).
template <typename Param> class PictureTable : public ::testing::TestWithParam<Param>
{
protected:
  void SetUp() override
  {
    if(!tw::hasDisplay())
      QE_SKIP_OUTSIDE_CI("no display (DISPLAY is not set)");
  }
};

class EveryKindDrawn : public PictureTable<Case>
{
};

struct Drawn
{
  picturetest::Frame frame;
  // where the thing shows, for the level's views
  std::optional<glm::ivec2> spot;
};

Drawn play(engine::Engine& engine, const std::filesystem::path& root, const Case& c, bool with)
{
  Stage stage{engine, root / (with ? "with" : "without"), c, with};
  const auto point = c.act(stage, with).value_or(renderPoint(ThingPosition + glm::ivec3{0, -64, 0}));
  Drawn drawn;
  drawn.frame = stage.drawFrame(c.view);
  if(c.view != View::TitleRing && c.view != View::InventoryRing)
    drawn.spot = screenPoint(stage.camera(), point, FrameSize);
  picturetest::keepForInspection(drawn.frame, std::string{"every-kind-"} + c.name + (with ? "-with" : "-without"));
  return drawn;
}

TEST_P(EveryKindDrawn, AFrameWithTheThingShowsItsColourWhereTheFrameWithoutItDiffers)
{
  const auto& c = GetParam();
  const auto root = testsupport::freshTempDir(std::string{"every-kind-drawn-"} + c.name);
  auto engine = picturetest::startEngine(root, FrameSize);
  // both frames at one time of the shaders' clock: the waves, the dust's drift and the grain lie alike in each
  engine->getPresenter()->getRenderSystem().holdFrameTimeAt(picturetest::PictureTime);
  const auto with = play(*engine, root, c, true);
  const auto without = play(*engine, root, c, false);
  ASSERT_EQ(with.frame.pixels.size(), without.frame.pixels.size());

  // the pixels that changed to the thing's colour, and the rectangle round them
  constexpr int ChangedChannel = 24;
  std::size_t shown = 0;
  glm::ivec2 low{with.frame.width, with.frame.height};
  glm::ivec2 high{-1, -1};
  for(int y = 0; y < with.frame.height; ++y)
    for(int x = 0; x < with.frame.width; ++x)
    {
      const auto& a = with.frame.at(x, y);
      const auto& b = without.frame.at(x, y);
      const int change = std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
      if(change <= ChangedChannel)
        continue;
      if(c.seeThrough ? !mixedTowards(a, b, c.color) : !showsColor(a, c.color) || showsColor(b, c.color))
        continue;
      ++shown;
      low = glm::min(low, glm::ivec2{x, y});
      high = glm::max(high, glm::ivec2{x, y});
    }
  // the smallest thing, a sprite or particle of 128 x 128 some three sectors from the camera, covers far more than 20
  // of the frame's 320 x 200 pixels
  constexpr std::size_t MinShown = 20;
  EXPECT_GE(shown, MinShown) << "pixels showing the thing's colour where the frame without it differs";
  if(with.spot.has_value() && shown >= MinShown)
  {
    // a point of the thing lies within (or a pixel or two off the edge of) the changed rectangle
    constexpr int Margin = 3;
    EXPECT_TRUE(with.spot->x >= low.x - Margin && with.spot->x <= high.x + Margin && with.spot->y >= low.y - Margin
                && with.spot->y <= high.y + Margin)
      << "the thing projects to " << with.spot->x << ", " << with.spot->y << ", the change covers " << low.x << ", "
      << low.y << " to " << high.x << ", " << high.y;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKindDrawn, ::testing::ValuesIn(Cases),
  [](const ::testing::TestParamInfo<Case>& info) { return std::string{info.param.name}; });

// A ghost and a translucent thing on one line of sight from the camera, the ghost in front of the thing or behind
// it. The thing is a cut-out: its texels are fully opaque, so a ghost in front is blended over it and a ghost behind
// it is hidden where it shows. The ghost's line of sight passes the thing's edge, so that part of the ghost lies
// beside it: in front of the thing or behind the sprite and the particle, it shows there; behind the pillar, whose
// side face hides the rest of it, it shows nowhere.

// The pillar's near face: a wall sector in the ghost's way, x 4096 to 5120, z 2048 to 3072, floor to ceiling.
constexpr int PillarX = 4;
constexpr int PillarZ = 2;
// where the line of sight to the ghost passes each thing, in the world (y down): the sprite's and the particle's
// right edge (z + 64, the sprite being 128 wide), the pillar's near face's right edge
constexpr glm::ivec3 PastSprite{4608, -64, 2560 + 64};
constexpr glm::ivec3 PastParticle{4608, -256 - 64, 2560 + 64};
constexpr glm::ivec3 PastPillar{4096, -512, 3072};

// The ghost's middle on the line of sight from the camera's eye through past, at that fraction of the way there.
template <int Percent> void addGhostOnSight(Stage& stage, const glm::ivec3& past)
{
  const auto eye = stage.world().getCameraController().getEye().position.toRenderSystem();
  addGhost(stage, eye + (renderPoint(past) - eye) * (static_cast<float>(Percent) / 100.0f));
}
// In front: three quarters of the way. Behind: the eye stands low (some 256 above the floor), so the line of sight
// through a point low on the sprite meets the floor not far beyond it; a fifth again as far, the ghost's upper part
// stands above the floor, partly behind the sprite (a third of the sprite's pixels) and partly round it. Behind the
// pillar, beyond its far side: half again as far.
constexpr int InFront = 75;
constexpr int JustBehind = 120;
constexpr int Behind = 150;

void addSprite(LevelBuilder& b, std::size_t hall, std::size_t mesh, bool with)
{
  addGhostModel(b, hall, mesh, with);
  b.addSpriteSequence(static_cast<uint32_t>(QX1ItemId::SmallMedipackSprite));
  b.addItem(static_cast<uint16_t>(QX1ItemId::SmallMedipackSprite), hall, 4, 2);
}

void addSparkles(LevelBuilder& b, std::size_t hall, std::size_t mesh, bool with)
{
  addGhostModel(b, hall, mesh, with);
  b.addSpriteSequence(static_cast<uint32_t>(QX1ItemId::Sparkles), 4);
}

// The pillar's walls, as every wall of the hall, are drawn with the translucent faces.
void addPillar(LevelBuilder& b, std::size_t hall, std::size_t mesh, bool with)
{
  addGhostModel(b, hall, mesh, with);
  b.room(hall).setWall(PillarX, PillarZ);
  b.room(hall).wallTexture = static_cast<uint16_t>(b.addObjectTexture(tw::WallColor.u, tw::WallColor.v, 1));
}

template <int Percent> std::optional<glm::vec3> ghostPastSprite(Stage& stage, bool with)
{
  if(with)
    addGhostOnSight<Percent>(stage, PastSprite);
  return renderPoint(PastSprite);
}

template <int Percent> std::optional<glm::vec3> ghostPastSparkle(Stage& stage, bool with)
{
  auto& world = stage.world();
  const glm::ivec3 at = ThingPosition + glm::ivec3{0, -256, 0};
  world.getObjectManager().registerParticle(gsl_lite::make_shared<engine::SparkleParticle>(
    engine::Location{gsl_lite::make_not_null(&world.getRooms().front()),
      core::GenericVec<core::Length>{core::Length{at.x}, core::Length{at.y}, core::Length{at.z}}},
    world));
  // a tick hands the world's particles to the rooms they are in, which draw them
  world.update(false);
  if(with)
    addGhostOnSight<Percent>(stage, PastParticle);
  return renderPoint(PastParticle);
}

template <int Percent> std::optional<glm::vec3> ghostPastPillar(Stage& stage, bool with)
{
  if(with)
    addGhostOnSight<Percent>(stage, PastPillar);
  return renderPoint(PastPillar);
}

struct OrderCase
{
  // the thing, its colour, and where the ghost stands ("with" adds the ghost)
  Case thing;
  bool ghostInFront;
  // the ghost shows round the thing (only the pillar hides all of a ghost behind it)
  bool showsBeside = true;
};

std::ostream& operator<<(std::ostream& out, const OrderCase& c)
{
  return out << c.thing.name;
}

const OrderCase OrderCases[] = {
  {{"GhostBeforeSprite", tw::SpriteColor, View::Level, addSprite, ghostPastSprite<InFront>}, true},
  {{"GhostBehindSprite", tw::SpriteColor, View::Level, addSprite, ghostPastSprite<JustBehind>}, false},
  {{"GhostBeforeParticle", tw::SpriteColor, View::Level, addSparkles, ghostPastSparkle<InFront>}, true},
  {{"GhostBehindParticle", tw::SpriteColor, View::Level, addSparkles, ghostPastSparkle<JustBehind>}, false},
  {{"GhostBeforeTranslucentFace", tw::WallColor, View::Level, addPillar, ghostPastPillar<InFront>}, true},
  {{"GhostBehindTranslucentFace", tw::WallColor, View::Level, addPillar, ghostPastPillar<Behind>}, false, false},
};

class GhostOrder : public PictureTable<OrderCase>
{
};

TEST_P(GhostOrder, AGhostIsBlendedOverWhatLiesBehindItAndHiddenByWhatLiesInFront)
{
  const auto& c = GetParam();
  const auto root = testsupport::freshTempDir(std::string{"ghost-order-"} + c.thing.name);
  auto engine = picturetest::startEngine(root, FrameSize);
  // both frames at one time of the shaders' clock: the waves, the dust's drift and the grain lie alike in each
  engine->getPresenter()->getRenderSystem().holdFrameTimeAt(picturetest::PictureTime);
  const auto drawn = play(*engine, root, c.thing, true);
  const auto& with = drawn.frame;
  const auto without = play(*engine, root, c.thing, false).frame;
  ASSERT_EQ(with.pixels.size(), without.pixels.size());
  ASSERT_TRUE(drawn.spot.has_value());

  constexpr int ChangedChannel = 24;
  // Round the point where the line of sight passes the thing: the thing's pixels, those of them the ghost mixed
  // towards its colour, those it changed otherwise, and the ghost's pixels beside the thing.
  constexpr int Round = 40;
  std::size_t thing = 0;
  std::size_t ghostOverThing = 0;
  std::size_t thingChangedOtherwise = 0;
  std::size_t ghostBeside = 0;
  for(int y = std::max(0, drawn.spot->y - Round); y < std::min(with.height, drawn.spot->y + Round); ++y)
    for(int x = std::max(0, drawn.spot->x - Round); x < std::min(with.width, drawn.spot->x + Round); ++x)
    {
      const auto& a = with.at(x, y);
      const auto& b = without.at(x, y);
      const bool isThing = showsColor(b, c.thing.color);
      const int change = std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
      const bool ghosted = change > ChangedChannel && mixedTowards(a, b, tw::MarkerColor);
      thing += isThing ? 1 : 0;
      if(isThing && ghosted)
        ++ghostOverThing;
      else if(isThing && change > ChangedChannel)
        ++thingChangedOtherwise;
      else if(!isThing && ghosted)
        ++ghostBeside;
    }

  constexpr std::size_t MinShown = 20;
  ASSERT_GE(thing, MinShown) << "the thing shows";
  // edge pixels of the ghost's and the thing's silhouettes may go either way (a sparkle is a few pixels across)
  EXPECT_LE(thingChangedOtherwise * 4, thing) << "the ghost changes the thing's pixels only by blending over them";
  if(c.ghostInFront)
  {
    EXPECT_GE(ghostBeside, MinShown) << "the ghost shows beside the thing, blended over what lies behind it";
    EXPECT_GE(ghostOverThing, MinShown) << "the ghost in front is blended over the thing";
  }
  else
  {
    EXPECT_LE(ghostOverThing * 10, thing) << "the thing hides the ghost behind it";
    if(c.showsBeside)
    {
      EXPECT_GE(ghostBeside, MinShown) << "the ghost behind the thing shows round it";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Things, GhostOrder, ::testing::ValuesIn(OrderCases),
  [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string{info.param.thing.name}; });

// The frames of a stage with two things each shown or not (show(first, second) shows them): without either, with the
// first, with the second and with both, in that order; each kept for a look under name and the suffixes of what it
// shows.
struct FourFrames
{
  picturetest::Frame neither;
  picturetest::Frame first;
  picturetest::Frame second;
  picturetest::Frame both;
};

template <typename Show>
FourFrames drawFourFrames(
  Stage& stage, const std::string& name, const std::array<const char*, 2>& suffixes, const Show& show)
{
  const auto frame = [&](bool first, bool second)
  {
    show(first, second);
    auto drawn = stage.drawFrame(View::Level);
    picturetest::keepForInspection(
      drawn, name + (first ? suffixes[0] : "") + (second ? suffixes[1] : ""));
    return drawn;
  };
  // a braced list is evaluated in order
  return FourFrames{frame(false, false), frame(true, false), frame(false, true), frame(true, true)};
}

// A sprite with texels of partial alpha (a replacement texture's soft edge) and a ghost behind it or in front of it.
// The sprite, four times the kit's size (512 x 512) to cover enough of the frame, has alpha 191 of 255 in its left
// half (texel columns 0 to 7 of its 16) and is opaque in its right half. The sprite blends each texel of alpha a as
// its colour plus (1 - a) x what lies behind, so over the frame without either (B), with the sprite alone S, with the
// ghost alone G, and with both: a ghost behind the sprite shows through its translucent half as S + (1 - a) (G - B)
// and is hidden by its opaque half (S); a ghost in front, mixing what lies behind it towards its colour by its alpha
// g, shows over both halves as G + (1 - g) (S - B). All in linear light, from frames drawn at one time of the
// shaders' clock, so that the composition's dither lies alike in each.
constexpr uint8_t SoftAlpha = 191;
constexpr int SoftSpriteSize = 512;

void addSoftSprite(LevelBuilder& b, std::size_t hall, std::size_t, bool)
{
  // the ghost, a cube of half the sprite's size
  b.addSimpleModel(ModelType, 1, {}, b.addMesh(tw::cubeMesh(SoftSpriteSize / 2, tw::MarkerTexture)));
  b.addSpriteSequence(static_cast<uint32_t>(QX1ItemId::SmallMedipackSprite));
  b.addItem(static_cast<uint16_t>(QX1ItemId::SmallMedipackSprite), hall, 4, 2);
}

// The pickup's sprite texture (the last, after the font's) at four times the kit's size, the first columns of its
// 16 x 16 texels given alpha.
void setSpriteAlpha(loader::file::level::Level& level, std::size_t columns, uint8_t alpha)
{
  auto& sprite = level.m_spriteTextures.back();
  sprite.x0 = -SoftSpriteSize / 2;
  sprite.y0 = -SoftSpriteSize;
  sprite.x1 = SoftSpriteSize / 2;
  sprite.y1 = 0;
  auto& tile = level.m_atlases.at(0);
  for(std::size_t y = tw::SpriteColor.v; y < tw::SpriteColor.v + 16u; ++y)
    for(std::size_t x = tw::SpriteColor.u; x < tw::SpriteColor.u + columns; ++x)
      tile.pixels.at(y * 256 + x).channels[3] = alpha;
}

void softenSprite(loader::file::level::Level& level)
{
  setSpriteAlpha(level, 8, SoftAlpha);
}

// The linear light an 8-bit sRGB channel stands for may lie this far off: rounded to 8 bits up to three times (two
// blends stored in the G-buffer, the composed frame), half a step each.
double roundingSpread(uint8_t srgb)
{
  constexpr double Steps = 1.5;
  const auto linearAt = [](double value)
  {
    const double c = std::clamp(value, 0.0, 255.0) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return std::max(linearAt(srgb + Steps) - linearAt(srgb), linearAt(srgb) - linearAt(srgb - Steps));
}

struct SoftSpriteCase
{
  const char* name;
  // where the ghost's middle stands
  glm::vec3 (*ghostAt)(Stage& stage);
  bool ghostInFront;
};

std::ostream& operator<<(std::ostream& out, const SoftSpriteCase& c)
{
  return out << c.name;
}

// the sprite's middle, half its size above the floor
constexpr glm::ivec3 SpriteMiddle = ThingPosition + glm::ivec3{0, -SoftSpriteSize / 2, 0};

const SoftSpriteCase SoftSpriteCases[] = {
  // Behind the sprite, as high: the lines of sight past the sprite come down to the floor not far beyond it. Its
  // near face lies a quarter of the sprite's size behind the sprite's middle, beyond the sprite's edges, which it
  // turns towards the eye.
  {"GhostBehindSoftSprite", [](Stage&) { return renderPoint(SpriteMiddle + glm::ivec3{SoftSpriteSize / 2, 0, 0}); },
    false},
  {"GhostBeforeSoftSprite",
    [](Stage& stage)
    {
      const auto eye = stage.world().getCameraController().getEye().position.toRenderSystem();
      return eye + (renderPoint(SpriteMiddle) - eye) * 0.75f;
    },
    true},
};

class SoftSprite : public PictureTable<SoftSpriteCase>
{
};

TEST_P(SoftSprite, AGhostBehindTranslucentTexelsShowsThroughThemAndOneInFrontIsBlendedOverThem)
{
  const auto& c = GetParam();
  const auto root = testsupport::freshTempDir(std::string{"soft-sprite-"} + c.name);
  auto engine = picturetest::startEngine(root, FrameSize);
  auto& renderSystem = engine->getPresenter()->getRenderSystem();
  renderSystem.holdFrameTimeAt(picturetest::PictureTime);
  Case level{c.name, tw::SpriteColor, View::Level, addSoftSprite, nothingToDo};
  level.alter = softenSprite;
  Stage stage{*engine, root / "level", level, true};
  addGhost(stage, c.ghostAt(stage));
  ASSERT_NE(stage.ghost(), nullptr);
  auto& sprite = dynamic_cast<engine::objects::SpriteObject&>(*stage.world().getObjectManager().getObject(0));
  const auto [plain, spriteOnly, ghostOnly, both] =
    drawFourFrames(stage, std::string{"soft-sprite-"} + c.name, {"-sprite", "-ghost"},
      [&](bool withSprite, bool withGhost)
      {
        sprite.getNode()->setVisible(withSprite);
        stage.ghost()->setVisible(withGhost);
      });

  const auto changed = [](const picturetest::Pixel& a, const picturetest::Pixel& b)
  { return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])}) > 24; };
  // The sprite and the ghost cover the pixels two round the pixel too: the finished frame spreads a silhouette's
  // edge by a pixel or so, more or less from one frame to the next, so the pixels near an edge say nothing.
  const auto inside = [&](const picturetest::Frame& frame, int x, int y)
  {
    constexpr int Round = 2;
    for(int dy = -Round; dy <= Round; ++dy)
      for(int dx = -Round; dx <= Round; ++dx)
        if(x + dx < 0 || x + dx >= frame.width || y + dy < 0 || y + dy >= frame.height
           || !changed(frame.at(x + dx, y + dy), plain.at(x + dx, y + dy)))
          return false;
    return true;
  };
  // The sprite's halves lie either side of its middle, a texel some two pixels wide; the texture's filtering mixes
  // the texels next to the middle, which may show either.
  const int middle = screenPoint(stage.camera(), renderPoint(SpriteMiddle), FrameSize).x;
  constexpr int Inset = 6;
  constexpr double Translucence = 1.0 - SoftAlpha / 255.0;
  const auto srgb = tw::MarkerColor.srgb();
  std::array<std::size_t, 2> seen{};
  std::array<std::size_t, 2> matching{};
  for(int y = 0; y < plain.height; ++y)
    for(int x = 0; x < plain.width; ++x)
    {
      const auto& b = plain.at(x, y);
      const auto& s = spriteOnly.at(x, y);
      const auto& g = ghostOnly.at(x, y);
      const auto& w = both.at(x, y);
      if(!inside(spriteOnly, x, y) || !inside(ghostOnly, x, y) || std::abs(x - middle) < Inset)
        continue;
      const bool soft = x < middle;
      ++seen[soft ? 0 : 1];
      bool matches = true;
      for(std::size_t i = 0; i < 3; ++i)
      {
        const double lb = picturetest::toLinear(b[i]);
        const double ls = picturetest::toLinear(s[i]);
        const double lg = picturetest::toLinear(g[i]);
        double expected = 0;
        double margin = roundingSpread(w[i]);
        if(!c.ghostInFront)
        {
          // behind: the sprite's texels over the ghost over the background
          const double through = soft ? Translucence : 0.0;
          expected = ls + through * (lg - lb);
          margin += roundingSpread(s[i]) + through * (roundingSpread(g[i]) + roundingSpread(b[i]));
        }
        else
        {
          // in front: the ghost over the sprite over the background, the ghost's alpha from the channel where its
          // colour and the background differ most
          std::size_t k = 0;
          for(std::size_t j = 1; j < 3; ++j)
            if(std::abs(srgb[j] / 255.0 - picturetest::toLinear(b[j]))
               > std::abs(srgb[k] / 255.0 - picturetest::toLinear(b[k])))
              k = j;
          const double towards = srgb[k] / 255.0 - picturetest::toLinear(b[k]);
          const double alpha = (picturetest::toLinear(g[k]) - picturetest::toLinear(b[k])) / towards;
          const double alphaSpread = (roundingSpread(g[k]) + roundingSpread(b[k])) / std::abs(towards);
          expected = lg + (1.0 - alpha) * (ls - lb);
          margin += roundingSpread(g[i]) + (1.0 - alpha) * (roundingSpread(s[i]) + roundingSpread(b[i]))
                    + alphaSpread * std::abs(ls - lb);
        }
        if(std::abs(picturetest::toLinear(w[i]) - expected) > margin)
          matches = false;
      }
      if(matches)
        ++matching[soft ? 0 : 1];
    }

  constexpr std::size_t MinShown = 20;
  for(const std::size_t half : {0u, 1u})
  {
    const char* name = half == 0 ? "translucent half" : "opaque half";
    ASSERT_GE(seen[half], MinShown) << "the ghost lies on the lines of sight through the sprite's " << name;
    EXPECT_GE(matching[half] * 20, seen[half] * 19)
      << "the sprite's " << name << " and the ghost compose as their blends say: " << matching[half] << " of "
      << seen[half] << " pixels";
  }
}

INSTANTIATE_TEST_SUITE_P(Sides, SoftSprite, ::testing::ValuesIn(SoftSpriteCases),
  [](const ::testing::TestParamInfo<SoftSpriteCase>& info) { return std::string{info.param.name}; });

// A thing whose texels all have one alpha a below 1 (a replacement texture's soft alpha, or a filtered edge) is
// blended as its colour lit, times a, plus (1 - a) x what lies behind it: in linear light the pixel is a x S1 +
// (1 - a) x B, S1 the frame with the thing's texels opaque, B the frame with them fully transparent (discarded, so
// that the thing still casts its shadow and the rest of the frame is alike). A sprite, premultiplied in the atlas,
// and a static mesh's blended faces; each thing large, to cover enough of the frame.
constexpr int16_t SoftCubeHalfSize = 256;

template <uint8_t Alpha> void spriteWithAlpha(loader::file::level::Level& level)
{
  setSpriteAlpha(level, 16, Alpha);
}

template <uint8_t Alpha> void markerWithAlpha(loader::file::level::Level& level)
{
  auto& tile = level.m_atlases.at(0);
  for(std::size_t y = tw::MarkerColor.v; y < tw::MarkerColor.v + 64u; ++y)
    for(std::size_t x = tw::MarkerColor.u; x < tw::MarkerColor.u + 64u; ++x)
      tile.pixels.at(y * 256 + x).channels[3] = Alpha;
}

struct PartialAlphaCase
{
  const char* name;
  void (*build)(LevelBuilder& b, std::size_t hall, std::size_t mesh, bool with);
  // the thing's texels given alpha 0, SoftAlpha and 255
  std::array<void (*)(loader::file::level::Level&), 3> alphas;
};

std::ostream& operator<<(std::ostream& out, const PartialAlphaCase& c)
{
  return out << c.name;
}

const PartialAlphaCase PartialAlphaCases[] = {
  {"Sprite",
    [](LevelBuilder& b, std::size_t hall, std::size_t, bool)
    {
      b.addSpriteSequence(static_cast<uint32_t>(QX1ItemId::SmallMedipackSprite));
      b.addItem(static_cast<uint16_t>(QX1ItemId::SmallMedipackSprite), hall, 4, 2);
    },
    {spriteWithAlpha<0>, spriteWithAlpha<SoftAlpha>, spriteWithAlpha<255>}},
  {"BlendedFace",
    [](LevelBuilder& b, std::size_t hall, std::size_t, bool)
    {
      // the marker's block as a blended texture (the kit's marker texture, over the same texels, is opaque)
      const auto texture = static_cast<uint16_t>(b.addObjectTexture(tw::MarkerColor.u, tw::MarkerColor.v, 1));
      constexpr int16_t H = SoftCubeHalfSize;
      // flags 2: drawn
      b.addStaticMesh(StaticMeshId, b.addMesh(tw::cubeMesh(H, texture)), {-H, H, -2 * H, 0, -H, H}, 2);
      b.room(hall).placeStaticMesh(StaticMeshId, 4, 2);
    },
    {markerWithAlpha<0>, markerWithAlpha<SoftAlpha>, markerWithAlpha<255>}},
};

class PartialAlpha : public PictureTable<PartialAlphaCase>
{
};

TEST_P(PartialAlpha, ATexelOfPartialAlphaBlendsItsLitColourByItsAlphaOverWhatLiesBehind)
{
  const auto& c = GetParam();
  const auto root = testsupport::freshTempDir(std::string{"partial-alpha-"} + c.name);
  auto engine = picturetest::startEngine(root, FrameSize);
  auto& renderSystem = engine->getPresenter()->getRenderSystem();
  // every frame at one time of the shaders' clock: the dither and the grain lie alike in each
  renderSystem.holdFrameTimeAt(picturetest::PictureTime);
  const auto frameWith = [&](std::size_t alpha)
  {
    Case level{c.name, tw::SpriteColor, View::Level, c.build, nothingToDo};
    level.alter = c.alphas.at(alpha);
    const auto name = std::string{"partial-alpha-"} + c.name + "-" + std::to_string(alpha);
    Stage stage{*engine, root / name, level, true};
    auto frame = stage.drawFrame(View::Level);
    picturetest::keepForInspection(frame, name);
    return frame;
  };
  const auto behind = frameWith(0);
  const auto soft = frameWith(1);
  const auto opaque = frameWith(2);

  const auto difference = [](const picturetest::Pixel& a, const picturetest::Pixel& b)
  { return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])}); };
  // The pixels the opaque thing covers, two round them too, away from the edges of the opaque thing's faces and of
  // what lies behind it: the finished frame spreads and smooths an edge by a pixel or so, and one seen through the
  // soft thing differently, so the pixels near an edge say nothing.
  const auto covered = [&](int x, int y)
  {
    constexpr int Round = 2;
    constexpr int Flat = 8;
    for(int dy = -Round; dy <= Round; ++dy)
      for(int dx = -Round; dx <= Round; ++dx)
      {
        if(x + dx < 0 || x + dx >= opaque.width || y + dy < 0 || y + dy >= opaque.height)
          return false;
        const auto& a = opaque.at(x + dx, y + dy);
        const auto& b = behind.at(x + dx, y + dy);
        if(difference(a, b) <= 24)
          return false;
        if(std::abs(dx) <= 1 && std::abs(dy) <= 1
           && (difference(a, opaque.at(x, y)) > Flat || difference(b, behind.at(x, y)) > Flat))
          return false;
      }
    return true;
  };
  constexpr double Alpha = SoftAlpha / 255.0;
  std::size_t seen = 0;
  std::size_t matching = 0;
  for(int y = 0; y < behind.height; ++y)
    for(int x = 0; x < behind.width; ++x)
    {
      if(!covered(x, y))
        continue;
      ++seen;
      const auto& s1 = opaque.at(x, y);
      const auto& b = behind.at(x, y);
      const auto& w = soft.at(x, y);
      bool matches = true;
      for(std::size_t i = 0; i < 3; ++i)
      {
        const double expected = Alpha * picturetest::toLinear(s1[i]) + (1.0 - Alpha) * picturetest::toLinear(b[i]);
        const double margin =
          roundingSpread(w[i]) + Alpha * roundingSpread(s1[i]) + (1.0 - Alpha) * roundingSpread(b[i]);
        if(std::abs(picturetest::toLinear(w[i]) - expected) > margin)
          matches = false;
      }
      if(matches)
        ++matching;
    }

  constexpr std::size_t MinShown = 200;
  ASSERT_GE(seen, MinShown) << "the thing covers the frame";
  EXPECT_GE(matching * 20, seen * 19) << "pixels blended as the alpha says: " << matching << " of " << seen;
}

INSTANTIATE_TEST_SUITE_P(Things, PartialAlpha, ::testing::ValuesIn(PartialAlphaCases),
  [](const ::testing::TestParamInfo<PartialAlphaCase>& info) { return std::string{info.param.name}; });

// The rooms' dust, drawn over the composed world, and a ghost: a speck behind the ghost shows through it, dimmed as the
// ghost dims everything behind it. The four frames (with and without the ghost, with and without dust) come from one
// level, whose dust lies where it lies, at one time of the shaders' clock, so that the dust lies alike in each. A
// pixel the ghost mixes towards its colour by alpha a (the frame without it B, with it G) and a speck changes by S
// without the ghost (dust only) shows, with both, G + (1 - a) S in linear light when the speck lies behind the ghost;
// the dust hidden behind it leaves G, and dust drawn over it undimmed shows S over G, which differs from that where
// the speck's colour and the ghost's do. The ghost, a cube of 512, stands near the eye, so that most of the dust on
// its lines of sight lies behind it, near enough to show clearly.
TEST(GhostOverDust, ASpeckBehindAGhostShowsThroughItDimmedByTheGhostsAlpha)
{
  if(!tw::hasDisplay())
    QE_SKIP_OUTSIDE_CI("no display (DISPLAY is not set)");
  const auto root = testsupport::freshTempDir("ghost-over-dust");
  auto engine = picturetest::startEngine(root, FrameSize);
  auto& renderSystem = engine->getPresenter()->getRenderSystem();
  renderSystem.holdFrameTimeAt(picturetest::PictureTime);
  const auto dust = [&engine](bool on)
  {
    engine->getEngineConfig().renderSettings.dustActive = on;
    // an eighth of the densest dust: fewer faint specks piled on one pixel, whose light the 8-bit target rounds
    engine->getEngineConfig().renderSettings.dustDensity = 8;
    engine->applySettings();
  };
  dust(true);
  const Case c{"GhostOverDust", tw::MarkerColor, View::Level,
    [](LevelBuilder& b, std::size_t, std::size_t, bool)
    { b.addSimpleModel(ModelType, 1, {}, b.addMesh(tw::cubeMesh(256, tw::MarkerTexture))); },
    nothingToDo};
  Stage stage{*engine, root / "level", c, true};
  addGhostOnSight<15>(stage, ThingPosition + glm::ivec3{0, -1024, 0});
  ASSERT_NE(stage.ghost(), nullptr);
  const auto [plain, dusty, ghosted, both] = drawFourFrames(stage, "ghost-over-dust", {"-dust", "-ghost"},
    [&stage, &dust](bool withDust, bool ghost)
    {
      stage.ghost()->setVisible(ghost);
      dust(withDust);
    });

  const auto largest = [](const glm::dvec3& v) { return std::max({std::abs(v.r), std::abs(v.g), std::abs(v.b)}); };
  constexpr int ChangedChannel = 24;
  // a clear speck: some channel changed by this much (of 255)
  constexpr int SpeckChannel = 24;
  std::size_t covered = 0;
  std::size_t specks = 0;
  std::size_t dimmed = 0;
  std::size_t hidden = 0;
  for(int y = 0; y < plain.height; ++y)
    for(int x = 0; x < plain.width; ++x)
    {
      const auto& b = plain.at(x, y);
      const auto& g = ghosted.at(x, y);
      const auto alpha = ghostAlpha(g, b, tw::MarkerColor);
      if(std::max({std::abs(g[0] - b[0]), std::abs(g[1] - b[1]), std::abs(g[2] - b[2])}) <= ChangedChannel ||
         !alpha.has_value())
        continue;
      ++covered;
      const auto& d = dusty.at(x, y);
      if(std::max({std::abs(d[0] - b[0]), std::abs(d[1] - b[1]), std::abs(d[2] - b[2])}) < SpeckChannel)
        continue;
      ++specks;
      const auto through = (1.0 - *alpha) * (linearOf(d) - linearOf(b));
      const auto change = linearOf(both.at(x, y)) - linearOf(g);
      // a quarter of the dimmed speck, and the rounding of the 8-bit frames
      const double margin = 0.25 * largest(through) + 0.003;
      if(largest(change - through) <= margin)
        ++dimmed;
      else if(largest(change) <= margin)
        ++hidden;
    }
  constexpr std::size_t MinShown = 20;
  ASSERT_GE(covered, 10 * MinShown) << "the ghost shows";
  ASSERT_GE(specks, MinShown / 2) << "dust shows where the ghost stands";
  EXPECT_GE(dimmed * 4, specks * 3) << "the specks behind the ghost show through it, dimmed: " << dimmed << " of "
                                    << specks << " (" << hidden << " hidden)";
  EXPECT_LE(hidden * 10, specks) << "the ghost hides no speck behind it";
}

// The mean colour of each block of Side x Side pixels, a row of blocks after another.
std::vector<glm::dvec3> blockMeans(const picturetest::Frame& frame, int side)
{
  std::vector<glm::dvec3> means;
  for(int by = 0; by + side <= frame.height; by += side)
    for(int bx = 0; bx + side <= frame.width; bx += side)
    {
      glm::dvec3 sum{0.0};
      for(int y = by; y < by + side; ++y)
        for(int x = bx; x < bx + side; ++x)
          sum += glm::dvec3{frame.at(x, y)[0], frame.at(x, y)[1], frame.at(x, y)[2]};
      means.emplace_back(sum / static_cast<double>(side * side));
    }
  return means;
}

// The world drawn at a half or a quarter of the window's resolution is the default frame in coarser pixels: the
// level, and the inventory ring over it, fill the window as at full resolution. Blocks of 8 x 8 pixels (two of the
// quarter resolution's pixels a side) keep their mean colour but where an edge runs through them.
TEST(RenderScale, TheLevelAndItsRingFillTheWindowAtAHalfAndAQuarterOfTheResolution)
{
  if(!tw::hasDisplay())
    QE_SKIP_OUTSIDE_CI("no display (DISPLAY is not set)");
  const auto root = testsupport::freshTempDir("render-scale-level");
  auto engine = picturetest::startEngine(root, FrameSize);
  const Case c{"RenderScale", tw::MarkerColor, View::Level,
    [](LevelBuilder& b, std::size_t, std::size_t mesh, bool) { addRingModels(b, mesh); }, nothingToDo};

  const auto frames = [&engine, &root, &c](uint8_t divisor)
  {
    auto& settings = engine->getEngineConfig().renderSettings;
    settings.renderResolutionDivisor = divisor;
    settings.renderResolutionDivisorActive = divisor > 1;
    engine->applySettings();
    Stage stage{*engine, root / std::to_string(divisor), c, true};
    std::array<picturetest::Frame, 2> drawn{stage.drawFrame(View::Level), {}};
    stage.loop().openInventory(false);
    for(int tick = 0; tick < 40; ++tick)
      stage.loop().updateMenu();
    drawn[1] = stage.drawFrame(View::InventoryRing);
    picturetest::keepForInspection(drawn[0], "render-scale-level-" + std::to_string(divisor));
    picturetest::keepForInspection(drawn[1], "render-scale-ring-" + std::to_string(divisor));
    return drawn;
  };

  const auto full = frames(1);
  for(const uint8_t divisor : {uint8_t{2}, uint8_t{4}})
  {
    const auto scaled = frames(divisor);
    for(std::size_t view = 0; view < full.size(); ++view)
    {
      ASSERT_EQ(scaled[view].width, full[view].width);
      const auto a = blockMeans(full[view], 8);
      const auto b = blockMeans(scaled[view], 8);
      // a block whose mean moved by more than a quarter of the channel's range shows something else
      constexpr double Moved = 64;
      std::size_t moved = 0;
      for(std::size_t i = 0; i < a.size(); ++i)
        if(glm::any(glm::greaterThan(glm::abs(a[i] - b[i]), glm::dvec3{Moved})))
          ++moved;
      EXPECT_LE(moved * 20, a.size()) << "divisor " << int{divisor} << (view == 0 ? ", level" : ", ring") << ": "
                                      << moved << " of " << a.size() << " blocks differ from the full resolution's";
    }
  }
}
} // namespace
