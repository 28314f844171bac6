// A kit level for the particle tests and a stand-in for the world around the particles: sprite sequences of
// every particle kind, a dry and a water room, and a player character reduced to what particles read and
// change, with every hit, stumble and sound recorded.
#pragma once

#include "audio/soundengine.h"
#include "engine/items_qx1.h"
#include "engine/particle.h"
#include "engine/particleworld.h"
#include "engine/world/box.h"
#include "engine/world/heightqueries.h"
#include "engine/world/room.h"
#include "engine/world/worldgeometry.h"
#include "loader/file/level/level.h"
#include "render/material/materialmanager.h"
#include "render/material/shadercache.h"
#include "render/scene/camera.h"
#include "render/scene/csm.h"
#include "render/scene/node.h"
#include "support/buildpaths.h"
#include "support/tempdir.h"
#include "support/testworld/levelbuilder.h"
#include "support/testworld/scriptedrandom.h"
#include "zemgl/gl/glfixture.h"

#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace particletest
{
using Vec = core::GenericVec<core::Length>;
using engine::QX1ItemId;
using engine::QX1SoundEffect;

inline Vec vec(int32_t x, int32_t y, int32_t z)
{
  return Vec{core::Length{x}, core::Length{y}, core::Length{z}};
}

// Sprites per particle type of the full level.
inline const std::vector<std::pair<QX1ItemId, uint16_t>>& spriteCounts()
{
  static const std::vector<std::pair<QX1ItemId, uint16_t>> counts{{QX1ItemId::Explosion, 3},
    {QX1ItemId::Splash, 3},
    {QX1ItemId::Bubbles, 3},
    {QX1ItemId::Blood, 4},
    {QX1ItemId::Smoke, 2},
    {QX1ItemId::Ricochet, 3},
    {QX1ItemId::Sparkles, 3},
    {QX1ItemId::MuzzleFlash, 1},
    {QX1ItemId::MutantBullet, 1},
    {QX1ItemId::MutantGrenade, 1},
    {QX1ItemId::LavaParticles, 1},
    {QX1ItemId::Flame, 2}};
  return counts;
}

// A three-bone model under this type.
inline constexpr QX1ItemId ModelType = QX1ItemId::Wolf;

// z of the water room's origin
inline constexpr int32_t WaterZ = 6144;

// Room 0: dry, 8 x 8 sectors at the origin, floor 0, ceiling -4096, with a low ceiling of -1024 over sector
// (5, 5). Room 1: water, the same at z WaterZ, joined to the dry room by its first two rows. Without bare, the level has the sprites of every kind and the
// model; bare, it has none of them.
inline testsupport::testworld::LevelBuilder particleLevel(bool bare)
{
  testsupport::testworld::LevelBuilder b;
  const auto dry = b.addRoom(0, 0, 8, 8, 0, -4096);
  b.room(dry).setHeights(5, 5, 0, -1024);
  const auto water = b.addRoom(0, WaterZ, 8, 8, 0, -4096);
  b.room(water).water = true;
  b.connect(dry, water);
  if(!bare)
  {
    for(const auto& [type, count] : spriteCounts())
      b.addSpriteSequence(static_cast<uint32_t>(type), count);
    b.addSimpleModel(static_cast<uint32_t>(ModelType), 3);
  }
  else
  {
    // a level needs some sprite
    b.addSpriteSequence(static_cast<uint32_t>(QX1ItemId::Sparkles), 1);
  }
  return b;
}

// The world as the particles see it.
class StandInWorld final : public engine::ParticleWorld
{
public:
  struct Sound
  {
    QX1SoundEffect id;
    const audio::Emitter* emitter;
  };

  StandInWorld(const engine::world::WorldGeometry& geometry,
    render::material::MaterialManager& materials,
    audio::SoundEngine& sound,
    const loader::file::level::Level& level)
      : boxes{engine::world::buildBoxes(level.m_boxes, level.m_overlaps, level.m_baseZones, level.m_alternateZones)}
      , floorData{level.m_floorData.begin(), level.m_floorData.end()}
      , rooms{engine::world::buildRooms(level.m_rooms, boxes, floorData)}
      , m_geometry{&geometry}
      , m_materials{&materials}
      , m_sound{&sound}
  {
    for(auto& room : rooms)
    {
      room.node = std::make_shared<render::scene::Node>(room.getName());
      room.lightsBuffer = engine::getEmptyLightsBuffer();
    }
  }

  [[nodiscard]] const engine::DynamicLightsSource& getDynamicLights() const override
  {
    return m_noLights;
  }
  [[nodiscard]] gsl_lite::not_null<audio::SoundEngine*> getSoundEngine() const override
  {
    return gsl_lite::make_not_null(m_sound);
  }
  std::shared_ptr<audio::Voice> playSoundEffect(QX1SoundEffect id, audio::Emitter* emitter) override
  {
    played.emplace_back(Sound{id, emitter});
    return nullptr;
  }
  void stopSoundEffect(QX1SoundEffect id, const audio::Emitter* emitter) override
  {
    stopped.emplace_back(Sound{id, emitter});
  }
  [[nodiscard]] const engine::world::WorldGeometry& getWorldGeometry() const override
  {
    return *m_geometry;
  }
  [[nodiscard]] render::material::MaterialManager& getMaterialManager() const override
  {
    return *m_materials;
  }
  [[nodiscard]] bool getAnimSmoothing() const override
  {
    return false;
  }
  [[nodiscard]] int32_t getLightingMode() const override
  {
    return 0;
  }
  [[nodiscard]] engine::ParticleCollection& getParticles() override
  {
    return particles;
  }
  [[nodiscard]] core::Length computeFloorHeight(
    const gsl_lite::not_null<const engine::world::Sector*>& sector, const Vec& position) const override
  {
    return engine::world::computeFloorHeight(sector, position, NoObjects{}).height;
  }
  [[nodiscard]] core::Length computeCeilingHeight(
    const gsl_lite::not_null<const engine::world::Sector*>& sector, const Vec& position) const override
  {
    return engine::world::computeCeilingHeight(sector, position, NoObjects{}).height;
  }

  [[nodiscard]] Vec getVeskPosition() const override
  {
    return veskPosition;
  }
  // near: closer than the radius plus the player's own
  [[nodiscard]] bool isVeskNear(const Vec& position, core::Length radius) const override
  {
    return position.distanceTo(veskPosition) < radius + veskRadius;
  }
  [[nodiscard]] core::Health getVeskHealth() const override
  {
    return veskHealth;
  }
  [[nodiscard]] core::Length getVeskSpeed() const override
  {
    return veskSpeed;
  }
  [[nodiscard]] core::Angle getVeskHeading() const override
  {
    return veskHeading;
  }
  [[nodiscard]] core::BoundingBox getVeskBoundingBox() const override
  {
    return veskBox;
  }
  [[nodiscard]] std::size_t getVeskMeshPartCount() const override
  {
    return veskBones.size();
  }
  [[nodiscard]] std::span<const glm::mat4> getVeskBoneSphereMatrices() const override
  {
    return veskBones;
  }
  core::Health hitVesk(core::Health damage) override
  {
    hits.emplace_back(damage.get());
    veskHealth -= damage;
    return damage;
  }
  void setVeskHit() override
  {
    ++hitFlags;
  }
  void startVeskStumbling(const Vec& source) override
  {
    stumbles.emplace_back(source);
  }
  void playVeskSoundEffect(QX1SoundEffect id) override
  {
    veskSounds.emplace_back(id);
  }

  // places the player and puts every bone's sphere at its position
  void placeVesk(const Vec& position)
  {
    veskPosition = position;
    for(auto& bone : veskBones)
      bone = glm::translate(glm::mat4{1.0f}, position.toRenderSystem());
  }

  [[nodiscard]] engine::Location at(std::size_t room, const Vec& position) const
  {
    return engine::Location{gsl_lite::make_not_null(&rooms.at(room)), position};
  }

  [[nodiscard]] int totalDamage() const
  {
    int sum = 0;
    for(const auto hit : hits)
      sum += hit;
    return sum;
  }

  // the level's boxes and floor data, which the rooms point into
  std::vector<engine::world::Box> boxes;
  std::vector<engine::floordata::FloorDataValue> floorData;
  std::vector<engine::world::Room> rooms;
  engine::ParticleCollection particles;

  Vec veskPosition{};
  core::Length veskRadius{0};
  core::Health veskHealth{1000};
  core::Length veskSpeed{0};
  core::Angle veskHeading{0};
  core::BoundingBox veskBox{{}, {core::Length{-800}, core::Length{0}}, {}};
  std::vector<glm::mat4> veskBones = std::vector<glm::mat4>(15, glm::mat4{1.0f});

  std::vector<int> hits;
  int hitFlags = 0;
  std::vector<Vec> stumbles;
  std::vector<Sound> played;
  std::vector<Sound> stopped;
  std::vector<QX1SoundEffect> veskSounds;

private:
  struct NoAdjustments
  {
    void adjustFloorHeight(const Vec&, engine::world::HeightResult&) const
    {
    }
    void adjustCeilingHeight(const Vec&, engine::world::HeightResult&) const
    {
    }
  };
  using NoObjects = std::map<uint16_t, const NoAdjustments*>;

  struct NoDynamicLights final : engine::DynamicLightsSource
  {
    [[nodiscard]] Lights getPlayerDynamicLights() const override
    {
      return {};
    }
  };
  NoDynamicLights m_noLights;

  const engine::world::WorldGeometry* m_geometry;
  render::material::MaterialManager* m_materials;
  audio::SoundEngine* m_sound;
};

// A GL context, materials on the shipped shaders, a null-backend sound engine and a stand-in world over the kit
// level (bare: the level without particle sprites).
class ParticleTest : public gltest::GlTest
{
protected:
  void SetUp() override
  {
    GlTest::SetUp();
    if(IsSkipped() || HasFatalFailure())
      return;
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    sound = std::make_unique<audio::SoundEngine>();
    camera = std::make_shared<render::scene::Camera>(glm::vec2{64, 64}, 10.0f, 20000.0f);
    materials = std::make_unique<render::material::MaterialManager>(
      gsl_lite::make_shared<render::material::ShaderCache>(testsupport::buildPath("QE_SHADER_DIR")),
      gsl_lite::make_not_null(camera), [] { return 0.0f; }, [] { return std::chrono::steady_clock::time_point{}; });
    csm = std::make_shared<render::scene::CSM>(64, *materials);
    materials->setCSM(gsl_lite::make_not_null(csm));
    userData = testsupport::freshTempDir("qe-particles");
    load(false);
  }

  void TearDown() override
  {
    world.reset();
    geometry.reset();
    level.reset();
    csm.reset();
    materials.reset();
    sound.reset();
  }

  void load(bool bare)
  {
    world.reset();
    geometry.reset();
    level = testsupport::testworld::saveAndLoadLevel(userData / (bare ? "bare" : "full"),
      particleLevel(bare).build(testsupport::testworld::Generation::Qx1), testsupport::testworld::Generation::Qx1);
    geometry = std::make_unique<engine::world::WorldGeometry>(*level,
      engine::world::WorldGeometrySetup{gsl_lite::make_not_null(materials.get()), [] { return 0; }, userData, "test",
        nullptr, [](render::MultiTextureAtlas&) {}, [](const std::string&) {}, 256});
    world = std::make_unique<StandInWorld>(*geometry, *materials, *sound, *level);
  }

  // Updates the particle until it reports its end; the number of the update that ended it, or 0 after limit.
  static int updatesUntilRemoved(engine::Particle& particle, engine::ParticleWorld& world, int limit = 100)
  {
    for(int i = 1; i <= limit; ++i)
    {
      if(!particle.update(world))
        return i;
    }
    return 0;
  }

  std::unique_ptr<audio::SoundEngine> sound;
  std::shared_ptr<render::scene::Camera> camera;
  std::unique_ptr<render::material::MaterialManager> materials;
  std::shared_ptr<render::scene::CSM> csm;
  std::filesystem::path userData;
  std::unique_ptr<loader::file::level::Level> level;
  std::unique_ptr<engine::world::WorldGeometry> geometry;
  std::unique_ptr<StandInWorld> world;
};
} // namespace particletest
