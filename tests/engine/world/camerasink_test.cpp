/*
 * Checks that CameraSink copies position, room and flags from a level camera record, and that only
 * the flags are saved and loaded, so a bit set at run time, here bit 0, survives a reload while
 * the position comes from the record.
 */
#include "engine/world/camerasink.h"
#include "loader/file/item.h"
#include "serialization/vector.h"
#include "worldtesting.h"

#include <gtest/gtest.h>

using namespace engine::world;
using namespace engine::world::testing;
using namespace core::literals;

TEST(CameraSink, BuiltFromTheRecordWithItsFlagsSaved)
{
  loader::file::Camera record;
  record.position = {4096_len, -1024_len, 1536_len};
  record.room = 2;
  record.flags = 0x0302;
  std::vector<CameraSink> sinks{CameraSink{record}, CameraSink{record}};
  EXPECT_EQ(sinks[0].position, record.position);
  EXPECT_EQ(sinks[0].room, 2);
  EXPECT_EQ(sinks[0].flags, 0x0302);

  // a one-shot camera used before saving stays used; the level's other bits survive
  sinks[1].flags |= 1;
  TestWorld world;
  const auto yaml = saveYaml(world, serialization::SerializingFrozenVector{sinks});
  // 0x0302 is 770, and with bit 0 set it is 771.
  EXPECT_EQ(yaml, "doc:\n  - flags: 770\n  - flags: 771\n");

  std::vector<CameraSink> fresh{CameraSink{record}, CameraSink{record}};
  loadYaml(world, yaml, serialization::DeserializingFrozenVector{fresh});
  EXPECT_EQ(fresh[0].flags, 0x0302);
  EXPECT_EQ(fresh[1].flags, 0x0303);
  EXPECT_EQ(fresh[1].position, record.position);

  // An entry without flags is refused.
  EXPECT_THROW(loadYaml(world, "doc:\n  - flags: 1\n  - {}\n", serialization::DeserializingFrozenVector{fresh}),
    serialization::Exception);
}
