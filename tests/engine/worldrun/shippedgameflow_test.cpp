// The first game's shipped game flow played on a kit level imported into it: its own script gives every object its
// info and the new game its inventory. Every creature type is a living AI agent, a creature of each way of moving
// (walking, climbing, swimming, flying) notices the player, chases it and falls to the pistols the player starts
// with.
#include "amphibiantesting.h"
#include "engine/objects/aiagent.h"
#include "engine/objects/handstatus.h"
#include "engine/objects/weapon.h"
#include "engine/script/gameflow.h"
#include "engine/script/level.h"
#include "engine/script/modifyinventory.h"
#include "engine/script/objectinfo.h"
#include "engine/script/scriptengine.h"
#include "everyobjectlevel.h"
#include "gorillamodel.h"
#include "loader/file/level/level.h"
#include "support/buildpaths.h"
#include "support/levelfile/level.h"
#include "support/testworld/gameflow.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <string>

namespace worldtest
{
namespace
{
namespace fs = std::filesystem;
using engine::ai::Mood;
using engine::objects::AIAgent;
using engine::objects::HandStatus;
using testsupport::testworld::TestGameflow;

const fs::path ShippedGameflows = testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR") / "gameflows";
// where the import puts the first game's level files
const fs::path ImportedLevel = fs::path{"qx1"} / "DATA" / "LEVEL1.PHD";

constexpr uint16_t BatType = 9;

// The bat: a column of five cubes, starting (1) into its flight (2, 40 a frame) and nibbling (3) on the wing,
// falling (4) and lying dead (5).
void addBatModel(LevelBuilder& b)
{
  auto animations = permissiveAnimations({1, 2, 3, 4, 5}, 5, 4);
  animations[1].speed = 40 << 16;
  animations[2].speed = 10 << 16;
  b.addSimpleModel(BatType, 5, animations);
}

std::string nameOf(uint16_t type)
{
  const auto* name = engine::EnumUtil<QX1ItemId>::toString(static_cast<QX1ItemId>(type));
  return name != nullptr ? name : std::to_string(type);
}

int32_t horizontalDistance(const engine::objects::Object& a, const engine::objects::Object& b)
{
  const auto dx = static_cast<double>((a.m_state.location.position.x - b.m_state.location.position.x).get());
  const auto dz = static_cast<double>((a.m_state.location.position.z - b.m_state.location.position.z).get());
  return static_cast<int32_t>(std::sqrt(dx * dx + dz * dz));
}

// The course of a hunt: the player draws the pistols on the draw key in tick 0 and holds fire until the creature
// has come within one and a half sectors (or 900 ticks have passed), then holds Action until the creature is dead,
// facing it.
struct Hunt
{
  int32_t startDistance = 0;
  // the tick the creature's mood first left boredom, and the closest it came while alive
  std::optional<int> noticed;
  int32_t closest = 0;
  std::optional<int> firingFrom;
  // the tick its health first fell to 0 or below, with the pistol hits landed before that tick and by its end
  std::optional<int> death;
  uint32_t hitsBefore = 0;
  uint32_t hitsBy = 0;
  // every type the creature had while coming closer than it started, and the player's lowest health
  std::set<uint16_t> approachingTypes;
  int32_t veskLowest = 1000;
  // the highest the creature got (y grows downwards)
  int32_t highest = 0;
};

class ShippedGameflowTest : public CreatureTest
{
protected:
  void TearDown() override
  {
    // the objects go before the interpreter
    world.reset();
    if(standIn != nullptr)
      standIn->script = standIn->objectInfos = nullptr;
    m_gameflow.reset();
    CreatureTest::TearDown();
  }

  // The level imported into the first game's data and its shipped game flow started on it.
  void import(const LevelBuilder& level)
  {
    world.reset();
    m_gameflow.reset();
    const auto bytes = testsupport::levelfile::writeQx1(level.build(Generation::Qx1));
    m_gameflow = std::make_unique<TestGameflow>(
      ShippedGameflows / "qx1", testsupport::testworld::ImportedData{{ImportedLevel, {bytes.begin(), bytes.end()}}});
    standIn->script = standIn->objectInfos = &m_gameflow->getScriptEngine();
  }

  [[nodiscard]] const engine::script::Gameflow& gameflow() const
  {
    return m_gameflow->getGameflow();
  }
  [[nodiscard]] const engine::script::ObjectInfo& infoOf(uint16_t type) const
  {
    return *m_gameflow->getObjectInfo(type);
  }

  // A new game of the flow up to its first level, built into the world: a new player record with the items before
  // that level applied as the game-flow driver runs them, the level's default weapon requested and selected as
  // running the level does, and the world built from the imported file the level names.
  engine::world::World& newGame()
  {
    player = std::make_shared<engine::Player>();
    const engine::script::Level* first = nullptr;
    for(const auto& item : gameflow().getLevelSequence())
    {
      first = dynamic_cast<const engine::script::Level*>(item.get());
      if(first != nullptr)
        break;
      if(const auto* change = dynamic_cast<const engine::script::ModifyInventory*>(item.get()); change != nullptr)
        change->apply(player);
    }
    if(first == nullptr)
      throw std::runtime_error{"the game flow has no level"};
    player->requestedWeaponType = player->selectedWeaponType = first->getDefaultWeapon();
    const auto path = m_gameflow->getFolder() / "data" / "qx1" / first->getName();
    EXPECT_TRUE(fs::equivalent(path, m_gameflow->getFolder() / "data" / ImportedLevel));
    auto level = loader::file::level::Level::createLoader(path, loader::file::level::Game::Unknown);
    if(level == nullptr)
      throw std::runtime_error{"the loader did not recognise " + path.string()};
    level->loadFileData();
    world = std::make_unique<engine::world::World>(*standIn, std::move(level), first->getName(), std::nullopt, false,
      engine::world::World::ItemTitles{}, player, std::make_shared<engine::Player>(*player), false, nullptr,
      path.string());
    return *world;
  }

  // The hunt of the creature (see Hunt), holding fire while it is farther than holdFireOutside, up to 1800 ticks.
  Hunt hunt(engine::world::World& w, const AIAgent& creature, int32_t holdFireOutside = 1536) const
  {
    const auto& vesk = std::as_const(veskOf(w));
    const auto& ammo = player->getInventory().getAmmo(engine::WeaponType::Pistols);
    Hunt h;
    h.startDistance = h.closest = horizontalDistance(creature, vesk);
    int lastHit = 0;
    for(int tick = 0; tick < 1800 && !h.death.has_value(); ++tick)
    {
      if(!h.firingFrom.has_value() && (h.closest <= holdFireOutside || tick >= 900))
        h.firingFrom = tick;
      const auto hits = ammo.hits;
      testsupport::testworld::InputTick input;
      if(tick == 0)
        input.held = {hid::Action::Holster};
      else if(h.firingFrom.has_value() && (tick - lastHit < 30 || tick % 30 != 0))
        // a second without a hit, the player lets go of Action for a tick and so looks for the target anew
        input.held = {hid::Action::Action};
      standIn->input.apply(input);
      if(h.firingFrom.has_value())
      {
        // the player keeps facing the creature (set directly: the kit's player model has no turning animations)
        auto& vesk = veskOf(w);
        vesk.m_state.rotation.y = core::angleFromAtan(
          creature.m_state.location.position.x - vesk.m_state.location.position.x,
          creature.m_state.location.position.z - vesk.m_state.location.position.z);
      }
      w.gameTick(false);
      if(ammo.hits != hits)
        lastHit = tick;
      if(!h.noticed.has_value() && creature.m_creatureInfo != nullptr && creature.m_creatureInfo->mood != Mood::Bored)
        h.noticed = tick;
      if(creature.m_state.health <= core::Health{0})
      {
        h.death = tick;
        h.hitsBefore = hits;
        h.hitsBy = ammo.hits;
        break;
      }
      const auto distance = horizontalDistance(creature, vesk);
      if(distance < h.startDistance)
        h.approachingTypes.insert(creature.m_state.type.get());
      h.closest = std::min(h.closest, distance);
      h.highest = std::min(h.highest, creature.m_state.location.position.y.get());
      h.veskLowest = std::min(h.veskLowest, vesk.m_state.health.get());
    }
    return h;
  }

  // The creature noticed the player before it closed in, came at least halfway closer, and died to the pistol
  // hit that made its hits reach ceil(hit points / pistol damage), the hit points those of the game flow's info of
  // its type; the player lived and counted the kill.
  void expectHuntedDown(const Hunt& h, uint16_t type) const
  {
    ASSERT_TRUE(h.noticed.has_value());
    ASSERT_TRUE(h.firingFrom.has_value());
    EXPECT_LE(*h.noticed, *h.firingFrom);
    EXPECT_LE(h.closest, h.startDistance / 2) << "from " << h.startDistance;
    ASSERT_TRUE(h.death.has_value());
    const auto damage = engine::Weapon::get(engine::WeaponType::Pistols).damage.get();
    const auto hitPoints = infoOf(type).hitPoints;
    const auto needed = static_cast<uint32_t>((hitPoints + damage - 1) / damage);
    EXPECT_LT(h.hitsBefore, needed);
    EXPECT_GE(h.hitsBy, needed);
    EXPECT_EQ(player->kills, 1u);
    EXPECT_GT(h.veskLowest, 0);
  }

private:
  std::unique_ptr<TestGameflow> m_gameflow;
};

// Every item type the object factory has an entry for stands in one level, active from the start.
TEST_F(ShippedGameflowTest, EveryCreatureTypeIsALivingAIAgentAndOnlyShootableObjectsHaveHealth)
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 22, 22, 0, -4096);
  (void)b.addBox(room, 1, 1, 20, 20);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  addArmedPlayerModel(b);
  // the mirror image has the player's bones
  b.addSimpleModel(
    itemType(QX1ItemId::Doppelganger), ArmedPlayerBones, permissiveAnimations({0}, ArmedPlayerBones, 16));
  b.addItem(0, room, 1, 1);
  const auto ids = addEveryFactoryObject(b, {room, 1, 3, 20}, ActiveFromStart);
  import(b);
  auto& w = newGame();

  // besides the creatures only these have health: the player, the mirror image that hands damage back from its
  // full 1000, the mummy that is shot down and the scion that is shot to pieces
  const std::set<QX1ItemId> shootable{
    QX1ItemId::Vesk, QX1ItemId::Doppelganger, QX1ItemId::Mummy, QX1ItemId::ScionPiece3};
  std::set<QX1ItemId> agents;
  for(const auto& [id, object] : w.getObjectManager().getObjects())
  {
    const auto type = static_cast<QX1ItemId>(object->m_state.type.get());
    SCOPED_TRACE(nameOf(object->m_state.type.get()));
    const auto& info = infoOf(object->m_state.type.get());
    const auto* agent = dynamic_cast<const AIAgent*>(object.get().get());
    EXPECT_EQ(info.aiAgent, agent != nullptr);
    if(agent != nullptr)
    {
      agents.insert(type);
      EXPECT_EQ(object->m_state.health.get(), info.hitPoints);
      EXPECT_GT(info.hitPoints, 0);
      EXPECT_GT(info.radius, 0);
      EXPECT_LE(info.radius, 511) << "the sector's collision-free range needs a radius of 511 at most";
      EXPECT_GE(info.pivotLength, 0);
      EXPECT_GT(info.targetUpdateChance, 0);
      EXPECT_GE(info.stepLimit, 0);
      EXPECT_LE(info.dropLimit, 0);
      EXPECT_GE(info.flyLimit, 0);
    }
    else
    {
      EXPECT_EQ(object->m_state.health.get() > 0, shootable.contains(type)) << object->m_state.health.get();
    }
  }
  // the creatures released from eggs and statues are built with them
  for(const auto type : {QX1ItemId::Wolf, QX1ItemId::Bear, QX1ItemId::Bat, QX1ItemId::CrocodileOnLand,
        QX1ItemId::CrocodileInWater, QX1ItemId::LionMale, QX1ItemId::LionFemale, QX1ItemId::Panther,
        QX1ItemId::Gorilla, QX1ItemId::RatOnLand, QX1ItemId::RatInWater, QX1ItemId::TRex, QX1ItemId::Raptor,
        QX1ItemId::FlyingMutant, QX1ItemId::WalkingMutant1, QX1ItemId::WalkingMutant2, QX1ItemId::CentaurMutant,
        QX1ItemId::Dravik, QX1ItemId::Tolvan, QX1ItemId::SkateboardKid, QX1ItemId::Cowboy, QX1ItemId::Sarn,
        QX1ItemId::Quessa, QX1ItemId::TorsoBoss})
  {
    EXPECT_TRUE(agents.contains(type)) << nameOf(static_cast<uint16_t>(type));
    EXPECT_TRUE(ids.contains(type)) << nameOf(static_cast<uint16_t>(type));
  }

  // on its first tick every creature placed gets its creature record and stays alive; the doppelganger hands
  // nothing back
  w.gameTick(false);
  for(const auto& [type, id] : ids)
  {
    const auto* agent = dynamic_cast<const AIAgent*>(w.getObjectManager().getObject(static_cast<uint16_t>(id)).get());
    if(agent == nullptr)
      continue;
    SCOPED_TRACE(nameOf(agent->m_state.type.get()));
    EXPECT_NE(agent->m_creatureInfo, nullptr);
    EXPECT_EQ(agent->m_state.triggerState, engine::objects::TriggerState::Active);
    EXPECT_GT(agent->m_state.health.get(), 0);
  }
  EXPECT_EQ(veskOf(w).m_state.health.get(), 1000);
}

// A new game starts with the pistols, the first level's default weapon, and the draw key draws them.
TEST_F(ShippedGameflowTest, ANewGameStartsWithThePistolsThatTheDrawKeyDraws)
{
  import(creatureFightLevel([](LevelBuilder& b) { b.addModel(wolfModel(b)); }, WolfType));
  auto& w = newGame();
  EXPECT_EQ(player->getInventory().count(QX1ItemId::Pistols), 1u);
  EXPECT_EQ(player->selectedWeaponType, engine::WeaponType::Pistols);
  auto& vesk = veskOf(w);
  EXPECT_EQ(vesk.handStatus, HandStatus::None);
  std::optional<int> drawn;
  for(int tick = 0; tick < 60 && !drawn.has_value(); ++tick)
  {
    testsupport::testworld::InputTick input;
    if(tick == 0)
      input.held = {hid::Action::Holster};
    standIn->input.apply(input);
    w.gameTick(false);
    if(vesk.handStatus == HandStatus::Combat)
      drawn = tick;
  }
  EXPECT_TRUE(drawn.has_value());
}

TEST_F(ShippedGameflowTest, AWalkingWolfIsHuntedDown)
{
  std::srand(11);
  import(creatureFightLevel([](LevelBuilder& b) { b.addModel(wolfModel(b)); }, WolfType));
  auto& w = newGame();
  // held for the whole hunt: the ticks may remove it from the world
  const auto h = hunt(w, *wolfOf(w).hold());
  expectHuntedDown(h, WolfType);
}

// The gorilla, provoked by the shots, comes for the player (its path limits are the climber's).
TEST_F(ShippedGameflowTest, AClimbingGorillaIsHuntedDown)
{
  std::srand(11);
  import(creatureFightLevel(&addGorillaModel, GorillaType, 4));
  auto& w = newGame();
  // held for the whole hunt: the ticks may remove it from the world
  const auto gorilla = std::dynamic_pointer_cast<const AIAgent>(w.getObjectManager().getObject(1));
  ASSERT_NE(gorilla, nullptr);
  EXPECT_GT(infoOf(GorillaType).stepLimit, 256);
  // a gorilla comes for the player once provoked: the player fires from the start
  const auto h = hunt(w, *gorilla, 1 << 30);
  expectHuntedDown(h, GorillaType);
}

// The crocodile in the pool swims at the player standing on the dry floor beside it.
TEST_F(ShippedGameflowTest, ASwimmingCrocodileIsHuntedDown)
{
  std::srand(11);
  import(amphibianLevel({0, Hall, 6, 2, 0x4000, 0}, {{CrocodileInWaterType, Pool, 6, 2, -0x4000}}));
  auto& w = newGame();
  // held for the whole hunt: the ticks may remove it from the world
  const auto crocodile = std::dynamic_pointer_cast<const AIAgent>(w.getObjectManager().getObject(1));
  ASSERT_NE(crocodile, nullptr);
  const auto h = hunt(w, *crocodile);
  expectHuntedDown(h, CrocodileInWaterType);
  EXPECT_TRUE(h.approachingTypes.contains(CrocodileInWaterType)) << "it came closer swimming";
}

TEST_F(ShippedGameflowTest, AFlyingBatIsHuntedDown)
{
  std::srand(11);
  import(creatureFightLevel(&addBatModel, BatType));
  auto& w = newGame();
  // held for the whole hunt: the ticks may remove it from the world
  const auto bat = std::dynamic_pointer_cast<const AIAgent>(w.getObjectManager().getObject(1));
  ASSERT_NE(bat, nullptr);
  const auto h = hunt(w, *bat);
  expectHuntedDown(h, BatType);
  EXPECT_LT(h.highest, -256) << "it flew at the player";
}
} // namespace
} // namespace worldtest
