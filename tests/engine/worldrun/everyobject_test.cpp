// A kit level with one item of every type the object factory has an entry for: built into a world, ticked and
// saved and loaded.
#include "engine/objects/objectfactory.h"
#include "traptesting.h"

#include <map>
#include <set>
#include <vector>

namespace worldtest
{
namespace
{
using engine::objects::FactoryKind;

// Enemies turn their head bone and bite or shoot from their bones (up to 22), and die in animations up to number 22.
bool isEnemy(QX1ItemId type)
{
  static const std::set<QX1ItemId> enemies{QX1ItemId::Wolf, QX1ItemId::Bear, QX1ItemId::Gorilla, QX1ItemId::Bat,
    QX1ItemId::LionMale, QX1ItemId::LionFemale, QX1ItemId::Panther, QX1ItemId::Raptor, QX1ItemId::TRex,
    QX1ItemId::Dravik, QX1ItemId::Tolvan, QX1ItemId::SkateboardKid, QX1ItemId::Cowboy, QX1ItemId::Sarn,
    QX1ItemId::FlyingMutant, QX1ItemId::CentaurMutant, QX1ItemId::Quessa, QX1ItemId::TorsoBoss,
    QX1ItemId::CrocodileOnLand, QX1ItemId::CrocodileInWater, QX1ItemId::RatOnLand, QX1ItemId::RatInWater};
  return enemies.contains(type);
}

// The bones of the other models: the mummy hides parts 11 to 14, the doppelganger has the player's one bone.
std::size_t boneCount(QX1ItemId type)
{
  switch(type)
  {
  case QX1ItemId::Mummy:
    return 15;
  case QX1ItemId::Doppelganger:
    return 1;
  default:
    return 2;
  }
}

std::vector<uint16_t> enemyStates()
{
  std::vector<uint16_t> states;
  for(uint16_t i = 0; i < 23; ++i)
    states.emplace_back(i % 13);
  return states;
}

// The player in the corner; every other type of the table on its own sector of a 22 x 22 room, with a two-bone model
// of five states (an enemy's of 23 bones and 23 animations) or a sprite sequence as its kind needs. Unsupported types have no items.
LevelBuilder everyObjectLevel(std::map<QX1ItemId, std::size_t>& ids)
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 22, 22, 0, -4096);
  (void)b.addBox(room, 1, 1, 20, 20);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  addPlayerModel(b);
  ids[QX1ItemId::Vesk] = b.addItem(0, room, 1, 1);

  int slot = 0;
  for(const auto& [type, factory] : engine::objects::getFactoryTable())
  {
    const auto kind = engine::objects::getFactoryKind(type);
    if(type == QX1ItemId::Vesk || kind == FactoryKind::Unsupported)
      continue;
    switch(*kind)
    {
    case FactoryKind::Sprite:
      b.addSpriteSequence(itemType(type), 2);
      break;
    case FactoryKind::Model:
      if(isEnemy(type))
      {
        addStateModel(b, type, enemyStates(), 16, 23);
        // the kid's board plays the animations of the kid's
        if(type == QX1ItemId::SkateboardKid)
          addStateModel(b, QX1ItemId::Skateboard, enemyStates(), 16, 2);
        break;
      }
      addStateModel(b, type, {0, 1, 2, 3, 4}, 16, boneCount(type));
      break;
    case FactoryKind::HiddenModel:
    case FactoryKind::WalkingMutant:
    case FactoryKind::Unsupported:
      addStateModel(b, type, {0, 1, 2, 3, 4}, 16, 2);
      break;
    }
    ids[type] = b.addItem(itemType(type), room, 1 + slot % 20, 3 + slot / 20);
    ++slot;
  }
  if(ids.contains(QX1ItemId::WalkingMutant1) && !ids.contains(QX1ItemId::FlyingMutant))
    addStateModel(b, QX1ItemId::FlyingMutant, {0, 1, 2, 3, 4}, 16, 2);
  return b;
}

TEST_F(TrapTest, EveryTypeOfTheFactoryTableRunsThreeHundredTicksAndIsSavedAndLoaded)
{
  std::map<QX1ItemId, std::size_t> ids;
  const auto level = everyObjectLevel(ids);
  auto& w = start(level);
  for(const auto& [type, id] : ids)
    EXPECT_NE(w.getObjectManager().getObject(static_cast<uint16_t>(id)), nullptr) << static_cast<int>(type);
  // every object runs its update, untriggered
  for(const auto& [id, object] : w.getObjectManager().getObjects())
    if(object->hasUpdateFunction && object.get() != w.getPlayerObject())
      object->activate();

  for(int tick = 0; tick < 300; ++tick)
  {
    standIn->input.apply(testsupport::testworld::InputTick{});
    w.gameTick(false);
  }
  EXPECT_GT(vesk().m_state.health.get(), 0);
  const auto objectCount = w.getObjectManager().getObjects().size();
  w.save(std::optional<std::size_t>{7});

  auto& loaded = build(load(level), true);
  loaded.load(std::optional<std::size_t>{7});
  EXPECT_EQ(loaded.getObjectManager().getObjects().size(), objectCount);
  for(int tick = 0; tick < 10; ++tick)
  {
    standIn->input.apply(testsupport::testworld::InputTick{});
    loaded.gameTick(false);
  }
}
} // namespace
} // namespace worldtest
