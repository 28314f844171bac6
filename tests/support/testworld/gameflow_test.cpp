/*
 * Checks TestGameflow end to end. Object infos declared by script attribute expressions come back
 * from the real game flow with those values, and with defaults for unset attributes. An object's
 * state loads its health from them, and customize calls are counted per item type. The temporary
 * folder disappears with the gameflow, and an extra script that raises makes construction throw.
 */
#include "engine/objects/object.h"
#include "engine/script/gameflow.h"
#include "support/testworld/gameflow.h"
#include "support/testworld/objectworld.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
using testsupport::testworld::CountingObjectInfo;
using testsupport::testworld::TestGameflow;

TEST(TestGameflowTest, ScriptInfosCarryTheirAttributesAndCountCustomizeCalls)
{
  const TestGameflow gameflow{{
    {0, {{"hit_points", "1000"}, {"radius", "100"}}},
    {7, {{"ai_agent", "True"}, {"target_update_chance", "0x8000"}}},
  }};
  EXPECT_EQ(gameflow.getGameflow().getObjectInfos().size(), 2u);
  const auto& player = gameflow.getObjectInfo(0);
  EXPECT_EQ(player->hitPoints, 1000);
  EXPECT_EQ(player->radius, 100);
  EXPECT_EQ(player->stepLimit, 256) << "unset attributes keep the defaults";
  EXPECT_TRUE(gameflow.getObjectInfo(7)->aiAgent);
  EXPECT_EQ(gameflow.getObjectInfo(7)->targetUpdateChance, 0x8000);
  EXPECT_THROW((void)gameflow.getObjectInfo(8), std::out_of_range);

  // One room of a single sector gives ObjectTestWorld somewhere to place the object that
  // loadObjectInfo and customize are tried on.
  loader::file::Room room;
  room.sectorCountX = room.sectorCountZ = 1;
  room.sectors.resize(1);
  testsupport::testworld::ObjectTestWorld world{{room}, false};
  const auto object = world.makeObjectAt({});
  object->m_state.type = core::TypeId{uint16_t{0}};
  object->m_state.loadObjectInfo(gameflow.getGameflow().getObjectInfos());
  EXPECT_EQ(object->m_state.health, core::Health{1000});
  // Type 8 has no info, so loading its state fails the same way getObjectInfo(8) did above.
  object->m_state.type = core::TypeId{uint16_t{8}};
  EXPECT_THROW(object->m_state.loadObjectInfo(gameflow.getGameflow().getObjectInfos()), std::out_of_range);

  // Two direct calls on type 0's info must read back as 2 for that type and leave type 7 at 0, so
  // each info keeps its own count.
  player->customize(object);
  player->customize(object);
  EXPECT_EQ(gameflow.customizeCalls(0), 2);
  EXPECT_EQ(gameflow.customizeCalls(7), 0);
}

TEST(TestGameflowTest, TheFolderGoesWithTheGameflowAndABrokenScriptThrows)
{
  std::filesystem::path folder;
  {
    const TestGameflow gameflow{{}, "extra = 1"};
    folder = gameflow.getFolder();
    EXPECT_TRUE(std::filesystem::exists(folder / "__init__.py"));
    EXPECT_TRUE(gameflow.getGameflow().getObjectInfos().empty());
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_THROW(TestGameflow({}, "raise RuntimeError('broken')"), std::runtime_error);

  // customize ignores its argument, so a null object still counts as a call.
  CountingObjectInfo info;
  info.customize(nullptr);
  EXPECT_EQ(info.customizeCalls, 1);
}
} // namespace
