#include "savegameworld.h"

#include "engine/animationids.h"
#include "engine/items_qx1.h"
#include "engine/player.h"
#include "engine/veskstateids.h"
#include "engine/world.h"
#include "loader/file/level/level.h"
#include "support/testworld/levelbuilder.h"

#include <cstddef>
#include <cstdint>
#include <system_error>
#include <utility>
#include <vector>

namespace fuzz
{
namespace
{
using engine::QX1ItemId;
using testsupport::testworld::Generation;
using testsupport::testworld::LevelBuilder;
using testsupport::testworld::permissiveAnimations;

uint16_t typeOf(QX1ItemId type)
{
  return static_cast<uint16_t>(type);
}

// A model of the type whose animations show the states, 16 frames each.
void addModel(LevelBuilder& b, QX1ItemId type, const std::vector<uint16_t>& states, std::size_t bones)
{
  // Each model gets one animation per listed state, every animation 16 frames long, over the given
  // number of bones.
  b.addSimpleModel(typeOf(type), bones, permissiveAnimations(states, bones, 16));
}

LevelBuilder savegameLevel()
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 6, 6, 0, -4096);
  const auto alternate = b.addRoom(0, 0, 6, 6, -256, -4096);
  b.setAlternate(room, alternate);
  (void)b.addBox(room, 1, 1, 4, 4);
  b.addCamera({{2048, -512, 2048}, 0, 0});

  // the player stands still in every animation up to the death animations
  const std::vector<uint16_t> playerStates(static_cast<std::size_t>(engine::AnimationId::SPIKED) + 1,
    static_cast<uint16_t>(engine::VeskStateId::Stop));
  // Model type 0 is the player: one bone, animations of 4 frames.
  b.addSimpleModel(0, 1, permissiveAnimations(playerStates, 1, 4));
  (void)b.addItem(0, room, 1, 1);

  // enemies turn their head bone and die in animations up to number 22
  std::vector<uint16_t> enemyStates;
  // 23 animations cycling through states 0 to 12, so animation 13 has state 0 and animation 22 has
  // state 9.
  for(uint16_t i = 0; i < 23; ++i)
    enemyStates.emplace_back(i % 13);
  for(const auto type : {QX1ItemId::Wolf, QX1ItemId::Bat})
    addModel(b, type, enemyStates, 23);
  for(const auto type : {QX1ItemId::Door1, QX1ItemId::WallSwitch, QX1ItemId::PushableBlock1, QX1ItemId::FallingBlock,
        QX1ItemId::SwingingBlade})
    addModel(b, type, {0, 1, 2, 3, 4}, 2);
  for(const auto type : {QX1ItemId::SmallMedipackSprite, QX1ItemId::PistolAmmoSprite, QX1ItemId::Key1Sprite})
    b.addSpriteSequence(typeOf(type), 2);

  // Each item sits on its own sector, and none on the player's (1,1).
  const std::vector<std::pair<QX1ItemId, std::pair<int, int>>> items{{QX1ItemId::Wolf, {4, 4}},
    {QX1ItemId::Bat, {4, 2}}, {QX1ItemId::Door1, {3, 1}}, {QX1ItemId::WallSwitch, {4, 1}},
    {QX1ItemId::PushableBlock1, {2, 4}}, {QX1ItemId::FallingBlock, {4, 3}}, {QX1ItemId::SwingingBlade, {1, 4}},
    {QX1ItemId::SmallMedipackSprite, {2, 2}}, {QX1ItemId::PistolAmmoSprite, {3, 3}},
    {QX1ItemId::Key1Sprite, {3, 4}}};
  for(const auto& [type, sector] : items)
    (void)b.addItem(typeOf(type), room, sector.first, sector.second);
  return b;
}
} // namespace

// m_standIn takes m_headless and m_levelPath reads m_standIn, so the header must declare them in
// that order.
SavegameWorld::SavegameWorld()
    : m_standIn{m_headless}
    , m_level{savegameLevel().build(Generation::Qx1)}
    , m_levelPath{m_standIn.getAssetDataPath() / "levels" / testsupport::testworld::levelFileName(Generation::Qx1)}
{
  m_standIn.factory.realObjects = true;
}

SavegameWorld::~SavegameWorld()
{
  m_world.reset();
  std::error_code ignored;
  // Errors are ignored so the destructor cannot throw.
  std::filesystem::remove_all(m_standIn.getUserData(), ignored);
}

engine::world::World& SavegameWorld::build(bool fromSave)
{
  // The old world is gone before the new one is made, so at most one exists.
  m_world.reset();
  // Rules go back to their defaults, so nothing from the previous world's run carries over.
  m_standIn.rules = {};
  // the first world reads the level from its file, which the texture cache compares the time of
  std::filesystem::create_directories(m_levelPath.parent_path());
  auto level = m_standIn.cachedGeometry == nullptr
                 ? testsupport::testworld::saveAndLoadLevel(m_levelPath.parent_path(), m_level, Generation::Qx1)
                 : testsupport::testworld::loadLevel(m_level, Generation::Qx1);
  // the savegame names the level by its file
  level->m_filename = m_levelPath;
  m_world = std::make_unique<engine::world::World>(m_standIn, std::move(level), "Test", std::nullopt, false,
    engine::world::World::ItemTitles{}, std::make_shared<engine::Player>(), std::make_shared<engine::Player>(),
    fromSave, m_standIn.cachedGeometry, m_levelPath);
  return *m_world;
}

std::filesystem::path SavegameWorld::savegamePath()
{
  return m_standIn.getSavegamePath(std::size_t{0});
}
} // namespace fuzz
