// Rooms and items for the object tests.
#pragma once

#include "environment/skip.h"
#include "loader/file/datatypes.h"
#include "loader/file/item.h"
#include "support/testworld/headless.h"
#include "support/testworld/objectworld.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace engine::objects::testing
{
// Scene nodes need the binary's GL context; without a display the test is skipped (fails in CI).
class ObjectsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if(!testsupport::testworld::hasDisplay())
      QE_SKIP_OUTSIDE_CI("no display (DISPLAY is not set): scene nodes need GL, e.g. under xvfb-run");
    (void)testsupport::testworld::sharedWindow();
  }
};

using Vec = core::GenericVec<core::Length>;

inline Vec v(int32_t x, int32_t y, int32_t z)
{
  return {core::Length{x}, core::Length{y}, core::Length{z}};
}

using testsupport::testworld::smallRoom;

// An item in room 0 at the centre of sector (sx, sz), height 512.
inline loader::file::Item itemAt(uint16_t type, int sx, int sz, uint16_t flags = 0)
{
  loader::file::Item item;
  item.type = core::TypeId{type};
  item.position = {core::Length{sx * 1024 + 512}, core::Length{512}, core::Length{sz * 1024 + 512}};
  item.flags = flags;
  return item;
}
} // namespace engine::objects::testing
