// A world built from a kit level on the headless engine, with the kit's stand-in for the engine run (worldengine.h).
#pragma once

#include "engine/animationids.h"
#include "engine/audioengine.h"
#include "engine/engine.h"
#include "engine/engineconfig.h"
#include "engine/gameplayrules.h"
#include "engine/items_qx1.h"
#include "engine/objects/object.h"
#include "engine/objects/veskobject.h"
#include "engine/player.h"
#include "engine/veskstateids.h"
#include "engine/world.h"
#include "loader/file/item.h"
#include "render/scene/node.h"
#include "support/tempdir.h"
#include "support/testworld/headless.h"
#include "support/testworld/levelbuilder.h"
#include "support/testworld/objecthandle.h"
#include "support/testworld/scriptedinput.h"
#include "support/testworld/worldengine.h"
#include "ui/qxfont.h"
#include "zemgl/gl/font.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace worldtest
{
using namespace testsupport::testworld;
namespace levelfile = testsupport::levelfile;

// A file's whole text (empty when it cannot be read), and a file written with the text.
inline std::string readText(const std::filesystem::path& path)
{
  std::ifstream file{path, std::ios::binary};
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

inline void writeText(const std::filesystem::path& path, const std::string& text)
{
  std::ofstream file{path, std::ios::binary | std::ios::trunc};
  file << text;
}

// The player's model: one cube standing still in every animation up to the solid stand, each four frames long.
inline void addStandingPlayerModel(LevelBuilder& builder)
{
  const std::vector<uint16_t> states(static_cast<std::size_t>(engine::AnimationId::STAY_SOLID) + 1,
    static_cast<uint16_t>(engine::VeskStateId::Stop));
  builder.addSimpleModel(0, 1, permissiveAnimations(states, 1, 4));
}

// The player model: every animation up to the death animations exists and stands still.
inline void addPlayerModel(LevelBuilder& b)
{
  std::vector<uint16_t> states(static_cast<std::size_t>(engine::AnimationId::SPIKED) + 1,
    static_cast<uint16_t>(engine::VeskStateId::Stop));
  b.addSimpleModel(0, 1, permissiveAnimations(states, 1, 4));
}

// Levels in which the player fires need a player model of fifteen bones (the weapons replace the hands' and the
// holsters' parts), the four weapon animation models (types 1 to 4) and the muzzle flash.
constexpr std::size_t ArmedPlayerBones = 15;

inline void addWeaponModels(LevelBuilder& builder)
{
  for(const uint32_t type : {1u, 2u, 3u, 4u})
  {
    AnimationSpec frames;
    frames.keyframes.assign(130, restKeyframe(ArmedPlayerBones));
    builder.addSimpleModel(type, ArmedPlayerBones, {frames});
  }
  builder.addSimpleModel(static_cast<uint32_t>(engine::QX1ItemId::MuzzleFlash), 1);
}

// The armed player's model: fifteen still bones in every animation up to the hit reactions, each four frames long,
// and the weapon models.
inline void addArmedPlayerModel(LevelBuilder& builder)
{
  const std::vector<uint16_t> states(static_cast<std::size_t>(engine::AnimationId::AH_RIGHT) + 1,
    static_cast<uint16_t>(engine::VeskStateId::Stop));
  builder.addSimpleModel(0, ArmedPlayerBones, permissiveAnimations(states, ArmedPlayerBones, 4));
  addWeaponModels(builder);
}

// The pistols in the player's inventory and in its hands' choice, set up as the level run does when a level starts.
inline void armWithPistols(engine::Player& record, engine::world::World& world)
{
  std::ignore = record.getInventory().put(core::TypeId{engine::QX1ItemId::PistolsSprite}, nullptr);
  record.selectedWeaponType = record.requestedWeaponType = engine::WeaponType::Pistols;
  world.findVesk()->initWeaponAnimData();
}

// A world on the headless engine per test.
class WorldTest : public HeadlessTest
{
protected:
  void SetUp() override
  {
    HeadlessTest::SetUp();
    if(IsSkipped())
      return;
    standIn = std::make_unique<StandInEngine>(engine());
  }

  void TearDown() override
  {
    world.reset();
    standIn.reset();
    HeadlessTest::TearDown();
  }

  // Builds the world from the level as the generation's loader reads it.
  engine::world::World& build(const LevelBuilder& builder, Generation generation = Generation::Qx1,
    bool fromSave = false, engine::world::World::ItemTitles titles = {})
  {
    return build(load(builder, generation), fromSave, std::move(titles));
  }

  // The level written as a file (the texture cache compares its time) and loaded back.
  [[nodiscard]] std::unique_ptr<loader::file::level::Level> load(
    const LevelBuilder& builder, Generation generation = Generation::Qx1)
  {
    const auto folder = testsupport::freshTempDir("qe-world-level");
    return saveAndLoadLevel(folder, builder.build(generation), generation);
  }

  engine::world::World& build(std::unique_ptr<loader::file::level::Level> level, bool fromSave = false,
    engine::world::World::ItemTitles titles = {})
  {
    world.reset();
    player = std::make_shared<engine::Player>();
    world = std::make_unique<engine::world::World>(*standIn, std::move(level), "Test ~Ubung", std::nullopt, false,
      std::move(titles), player, std::make_shared<engine::Player>(), fromSave, nullptr, "levels/test.phd");
    return *world;
  }

  std::unique_ptr<StandInEngine> standIn;
  std::shared_ptr<engine::Player> player;
  std::unique_ptr<engine::world::World> world;
};
} // namespace worldtest
