#include "playthroughzoo.h"

#include "engine/worldrun/everyobjectlevel.h"
#include "engine/worldrun/playthroughcourse.h"
#include "engine/worldrun/traptesting.h"

namespace playthrough
{
namespace
{
using testsupport::testworld::LevelBuilder;
using testsupport::testworld::SectorSize;

// 64 sectors east of the origin, 14 x 14 sectors: 144 open ones
constexpr int32_t ZooX = 64 * SectorSize;
constexpr uint16_t ZooSectors = 14;
// a zone of its own, which no box of the played part shares
constexpr uint16_t ZooZone = 9;
} // namespace

std::vector<uint16_t> zooItemTypes()
{
  LevelBuilder b;
  addZoo(b);
  std::vector<uint16_t> types;
  for(const auto& item : b.build(testsupport::levelfile::Generation::Qx1).items)
    types.emplace_back(item.type);
  return types;
}

void addZoo(LevelBuilder& b)
{
  const auto room = b.addRoom(ZooX, 0, ZooSectors, ZooSectors, 0, -4096);
  auto& box = b.box(b.addBox(room, 1, 1, ZooSectors - 2, ZooSectors - 2));
  box.zones = {ZooZone, ZooZone, ZooZone};
  box.alternateZones = box.zones;
  // the doppelganger mirrors the player, so its model has the player's bones
  worldtest::addStateModel(b, engine::QX1ItemId::Doppelganger, {0, 1, 2, 3, 4}, 16, worldtest::course::PlayerBones);
  (void)worldtest::addEveryFactoryObject(b, {room, 1, 1, ZooSectors - 2});
}
} // namespace playthrough
