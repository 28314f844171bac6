// Objects that change the sectors of rooms with alternates play on alike through a savegame taken while the rooms
// are swapped: doors and the blocks.
#include "engine/objects/door.h"
#include "engine/world/room.h"
#include "engine/world/sector.h"
#include "traptesting.h"

#include <algorithm>
#include <map>
#include <utility>

namespace worldtest
{
namespace
{
using engine::objects::Door;

// One sector of one room record, named by the record's physical id (swaps move records between places).
struct SectorOfRecord
{
  std::size_t physicalId;
  int dx;
  int dz;
};

[[nodiscard]] int32_t floorOf(const engine::world::World& world, const SectorOfRecord& where)
{
  const auto& rooms = world.getRooms();
  const auto record = std::ranges::find(rooms, where.physicalId, &engine::world::Room::physicalId);
  EXPECT_NE(record, rooms.end());
  return record == rooms.end() ? 0 : record->getSectorByIndex(where.dx, where.dz)->floorHeight.get();
}

class SwappedRoomsTest : public TrapTest
{
protected:
  // The world, saved and loaded into a fresh world of the same level when throughSave.
  engine::world::World& saveAndLoad(const LevelBuilder& level, bool throughSave)
  {
    if(!throughSave)
      return *world;
    world->save(std::optional<std::size_t>{7});
    auto& loaded = build(load(level), true);
    loaded.load(std::optional<std::size_t>{7});
    return loaded;
  }
};

// Rooms 0 (floor 0) and 1 (floor -512) meet along z, the doorway between them at sector column 2; rooms 2 and 3
// are their alternates (floors -256 and -768), meeting alike. A door stands in room 0 at sector (2, 3) facing -z,
// so its wings reach into the doorway sector (2, 4). Each doorway sector has the floor of the sector it leads to.
struct DoorwayLevel
{
  LevelBuilder builder;
  std::size_t door = 0;

  DoorwayLevel()
  {
    auto& b = builder;
    const auto near = b.addRoom(0, 0, 5, 5, 0, -2048);
    const auto far = b.addRoom(0, 3072, 5, 5, -512, -2048);
    const auto nearAlternate = b.addRoom(0, 0, 5, 5, -256, -2048);
    const auto farAlternate = b.addRoom(0, 3072, 5, 5, -768, -2048);
    b.connect(near, far);
    b.connect(nearAlternate, farAlternate);
    b.setAlternate(near, nearAlternate);
    b.setAlternate(far, farAlternate);
    (void)b.addBox(near, 1, 1, 3, 3);
    b.addCamera({{2048, -512, 2048}, 0, 0});
    addPlayerModel(b);
    b.addItem(0, near, 1, 1);
    addStateModel(b, QX1ItemId::Door1, {0, 1}, 4);
    door = b.addItem(itemType(QX1ItemId::Door1), near, 2, 3, -0x8000);
  }
};

TEST_F(SwappedRoomsTest, ADoorReopenedAfterASavegameTakenSwappedRestoresEachRecordsOwnSectors)
{
  const DoorwayLevel level;
  // the wings sector in rooms 0 and 2 (z 4096 .. 5120), the door's own sector in rooms 1 and 3 (z 3584 - 3072)
  const std::array<SectorOfRecord, 4> sectors{{{0, 2, 4}, {2, 2, 4}, {1, 2, 0}, {3, 2, 0}}};
  // each the floor of the sector it leads to: rooms 1, 3, 0 and 2
  const std::array<int32_t, 4> built{-512, -768, 0, -256};

  const auto play = [this, &level, &sectors](bool throughSave)
  {
    auto* w = &start(level.builder);
    const auto settle = [this, &level, &w](bool activated, uint16_t state)
    {
      const auto door = object<Door>(level.door);
      door->m_state.activationState.activationSet = activated ? 0x1F : 0;
      for(int i = 0; i < 20; ++i)
        door->update();
      EXPECT_EQ(door->m_state.currentAnimState.get(), state);
    };
    settle(true, 1);
    w->swapAllRooms();
    settle(false, 0);
    for(const auto& sector : sectors)
      EXPECT_EQ(floorOf(*w, sector), -0x7F00) << "shut, every sector is a wall";
    w = &saveAndLoad(level.builder, throughSave);
    EXPECT_TRUE(w->roomsAreSwapped());
    settle(true, 1);
    std::array<int32_t, 4> floors{};
    std::ranges::transform(sectors, floors.begin(), [w](const SectorOfRecord& s) { return floorOf(*w, s); });
    return floors;
  };

  const auto withoutSave = play(false);
  EXPECT_EQ(withoutSave, built);
  EXPECT_EQ(play(true), withoutSave);
}

// A block patches the floor of the sector under it in the record shown at its place: 1024 up for a pushable block,
// 2048 for the tall block. Room 0 has floor 0, its alternate room 1 floor -256.
TEST_F(SwappedRoomsTest, ABlocksFloorPatchFollowsTheSwapsThroughASavegameTakenSwapped)
{
  const std::pair<QX1ItemId, int32_t> blocks[] = {{QX1ItemId::PushableBlock1, 1024}, {QX1ItemId::MovingBlock, 2048}};
  for(const auto& [type, height] : blocks)
  {
    SCOPED_TRACE(static_cast<int>(type));
    auto level = trapLevel();
    const auto alternate = level.addRoom(0, 0, 10, 10, -256, -4096);
    level.setAlternate(0, alternate);
    addStateModel(level, type, {0, 1, 2, 3});
    (void)level.addItem(itemType(type), 0, 5, 5);
    const SectorOfRecord room{0, 5, 5};
    const SectorOfRecord alternateRoom{1, 5, 5};

    const auto play = [&](bool throughSave)
    {
      auto* w = &start(level);
      w->swapAllRooms();
      w = &saveAndLoad(level, throughSave);
      const std::pair swapped{floorOf(*w, room), floorOf(*w, alternateRoom)};
      w->swapAllRooms();
      return std::pair{swapped, std::pair{floorOf(*w, room), floorOf(*w, alternateRoom)}};
    };
    const auto withoutSave = play(false);
    EXPECT_EQ(withoutSave.first, std::pair(0, -256 - height)) << "swapped, the alternate room's record is patched";
    EXPECT_EQ(withoutSave.second, std::pair(-height, -256)) << "swapped back, the room's own record";
    EXPECT_EQ(play(true), withoutSave);
  }
}
} // namespace
} // namespace worldtest
