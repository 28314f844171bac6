// A kit level with one item of every type the object factory has an entry for: built into a world, ticked and
// saved and loaded.
#include "everyobjectlevel.h"

#include <map>

namespace worldtest
{
namespace
{
// The player in the corner; every other type of the table on its own sector of a 22 x 22 room.
LevelBuilder everyObjectLevel(std::map<QX1ItemId, std::size_t>& ids)
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 22, 22, 0, -4096);
  (void)b.addBox(room, 1, 1, 20, 20);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  addPlayerModel(b);
  const auto player = b.addItem(0, room, 1, 1);
  ids = addEveryFactoryObject(b, {room, 1, 3, 20});
  ids[QX1ItemId::Vesk] = player;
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
