// The hanging, shimmying, reaching and pulling-up states on the stand-in player.
#include "engine/vesk/abstractstatehandler.h"
#include "vesktesting.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::vesk;
using namespace engine::vesk::testing;
using namespace core::literals;
using hid::Action;

namespace
{
constexpr int32_t Deg90 = 0x40000000;
constexpr core::Angle HangingCameraX{static_cast<int32_t>(0xD5560000u)};

// A room where the player hangs at (x, 0, 3020), facing +z, above a floor 1000 down, with an edge at the height
// given ahead in sector (2, 3) (the top of the player's box, 762 above the feet, is level with an edge at -762);
// sector (3, 2) to the right has the given floor.
loader::file::Room hangingRoom(int32_t edge, int32_t right = 1000, int32_t edgeCeiling = -2048)
{
  auto record = flatRoom();
  world::testing::sectorRecord(record, 2, 2).floorHeight = 1000_len;
  world::testing::sectorRecord(record, 2, 3).floorHeight = core::Length{edge};
  world::testing::sectorRecord(record, 2, 3).ceilingHeight = core::Length{edgeCeiling};
  world::testing::sectorRecord(record, 3, 2).floorHeight = core::Length{right};
  return record;
}

} // namespace

TEST(HangStatesTest, PullingUpNeedsAnEdgeBetween650And850Up)
{
  struct Case
  {
    int32_t edge;
    std::vector<Action> held;
    int32_t edgeCeiling;
    VeskStateId goal;
  };
  const Case cases[] = {
    {-650, {Action::Forward, Action::Action}, -2048, VeskStateId::Hang},
    {-651, {Action::Forward, Action::Action}, -2048, VeskStateId::Climbing},
    {-849, {Action::Forward, Action::Action}, -2048, VeskStateId::Climbing},
    {-850, {Action::Forward, Action::Action}, -2048, VeskStateId::Hang},
    {-700, {Action::Forward, Action::Action, Action::Walk}, -2048, VeskStateId::Handstand},
    {-700, {Action::Action}, -2048, VeskStateId::Hang},
    // the edge's ceiling 238 below the top of the head, under the edge's floor
    {-700, {Action::Forward, Action::Action}, -1000, VeskStateId::Hang},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.edge << " ceiling " << c.edgeCeiling << " keys " << c.held.size());
    StubVesk vesk{{hangingRoom(c.edge, 1000, c.edgeCeiling)}, at(2560, 0, 3020)};
    vesk.enter(VeskStateId::Hang, {c.held});
    auto info = vesk.landCollisionInfo();
    runCollision(vesk, VeskStateId::Hang, info);
    EXPECT_EQ(vesk.goal(), c.goal);
    EXPECT_EQ(vesk.current(), VeskStateId::Hang);
    // facing the wall, the hold finds no drop ahead and stays where it was
    EXPECT_EQ(vesk.getState().location.position, at(2560, 0, 3020));
  }
}

TEST(HangStatesTest, HangingInputShimmies)
{
  struct Case
  {
    std::vector<Action> held;
    VeskStateId goal;
  };
  const Case cases[] = {
    {{Action::Left, Action::StepRight}, VeskStateId::ShimmyLeft},
    {{Action::Left, Action::Right, Action::StepRight}, VeskStateId::ShimmyRight},
    {{Action::StepLeft}, VeskStateId::ShimmyLeft},
    {{Action::Forward}, VeskStateId::Hang},
  };
  for(const auto& c : cases)
  {
    StubVesk vesk{{hangingRoom(-762)}, at(2560, 0, 3020)};
    vesk.enter(VeskStateId::Hang, {c.held});
    auto info = vesk.landCollisionInfo();
    info.addPolicy(CollisionInfo::PolicyFlags::SlopesAreWalls);
    runInput(vesk, VeskStateId::Hang, info);
    EXPECT_EQ(vesk.goal(), c.goal);
    EXPECT_EQ(vesk.cameraRotationX, HangingCameraX);
    EXPECT_EQ(vesk.cameraRotationY, 0_deg);
    EXPECT_EQ(info.policyFlags, static_cast<uint8_t>(CollisionInfo::PolicyFlags::SlopesAreWalls));
  }
}

TEST(HangStatesTest, ShimmyEnds)
{
  struct Case
  {
    VeskStateId state;
    std::vector<Action> held;
    VeskStateId goal;
  };
  const Case cases[] = {
    {VeskStateId::ShimmyRight, {Action::Right}, VeskStateId::ShimmyRight},
    {VeskStateId::ShimmyRight, {Action::StepRight}, VeskStateId::ShimmyRight},
    {VeskStateId::ShimmyRight, {Action::Left}, VeskStateId::Hang},
    {VeskStateId::ShimmyRight, {}, VeskStateId::Hang},
    {VeskStateId::ShimmyLeft, {Action::StepLeft}, VeskStateId::ShimmyLeft},
    {VeskStateId::ShimmyLeft, {Action::Right, Action::StepRight}, VeskStateId::Hang},
  };
  for(const auto& c : cases)
  {
    StubVesk vesk{{hangingRoom(-762)}, at(2560, 0, 3020)};
    vesk.enter(c.state, {c.held});
    auto info = vesk.landCollisionInfo();
    runInput(vesk, c.state, info);
    EXPECT_EQ(vesk.goal(), c.goal);
    EXPECT_EQ(vesk.cameraRotationX, HangingCameraX);
  }

  {
    // Along an edge over a drop the shimmy holds on: pulled to the wall, the box top level with the edge, and it
    // keeps moving to the right.
    StubVesk vesk{{hangingRoom(-762)}, at(2560, 0, 3020)};
    vesk.enter(VeskStateId::ShimmyRight, {{Action::Right, Action::Action}});
    auto info = vesk.landCollisionInfo();
    runCollision(vesk, VeskStateId::ShimmyRight, info);
    EXPECT_EQ(vesk.current(), VeskStateId::ShimmyRight);
    EXPECT_TRUE(vesk.animations.empty());
    EXPECT_EQ(vesk.getState().location.position, at(2560, 0, 3071 - 100));
    EXPECT_EQ(vesk.members.movementAngle, core::Angle{Deg90});
  }
  {
    // Far from the room's origin height the same: an edge 30 under the top of the box at y 1000 lowers the player.
    auto record = hangingRoom(1000 - 762 + 30, 3000);
    world::testing::sectorRecord(record, 2, 2).floorHeight = 3000_len;
    StubVesk vesk{{record}, at(2560, 1000, 3020)};
    vesk.enter(VeskStateId::ShimmyRight, {{Action::Right, Action::Action}});
    auto info = vesk.landCollisionInfo();
    runCollision(vesk, VeskStateId::ShimmyRight, info);
    EXPECT_EQ(vesk.current(), VeskStateId::ShimmyRight);
    EXPECT_EQ(vesk.getState().location.position, at(2560, 1030, 3071 - 100));
  }
  for(const auto& [right, name] : {std::pair{-32512, "a wall"}, std::pair{100, "a floor near the feet"}})
  {
    // Nothing to hang over to the right: back where the tick started, hanging still.
    SCOPED_TRACE(name);
    StubVesk vesk{{hangingRoom(-762, right)}, at(3000, 0, 3020)};
    vesk.enter(VeskStateId::ShimmyRight, {{Action::Right, Action::Action}});
    auto info = vesk.landCollisionInfo();
    vesk.getState().location.position.x += 12_len;
    runCollision(vesk, VeskStateId::ShimmyRight, info);
    EXPECT_EQ(vesk.animations.back(),
      std::pair(AnimationId::HANG_IDLE, std::optional{firstFrameOf(AnimationId::HANG_IDLE) + 21_frame}));
    EXPECT_EQ(vesk.current(), VeskStateId::Hang);
    EXPECT_EQ(vesk.goal(), VeskStateId::Hang);
    EXPECT_EQ(vesk.getState().location.position, at(3000, 0, 3020));
  }
}

TEST(HangStatesTest, Reaching)
{
  for(const auto& [fallspeed, goal] : {std::pair{131, VeskStateId::Reach}, std::pair{132, VeskStateId::FreeFall}})
  {
    StubVesk vesk{{flatRoom()}, at(2560, -1000, 2560)};
    vesk.enter(VeskStateId::Reach);
    vesk.getState().fallspeed = core::Speed{fallspeed};
    auto info = vesk.landCollisionInfo();
    runInput(vesk, VeskStateId::Reach, info);
    EXPECT_EQ(vesk.goal(), goal);
    EXPECT_EQ(vesk.cameraRotationY, core::Angle{0x3C710000});
  }

  // Falling past an edge with Action held grabs it; a quarter sector on lies the edge: not open below.
  StubVesk vesk{{hangingRoom(-762)}, at(2560, 0, 3020)};
  vesk.enter(VeskStateId::Reach, {{Action::Action}});
  vesk.getState().fallspeed = core::Speed{20};
  vesk.getState().falling = true;
  auto info = vesk.landCollisionInfo();
  runCollision(vesk, VeskStateId::Reach, info);
  EXPECT_EQ(vesk.animations.back().first, AnimationId::HANG_IDLE);
  EXPECT_EQ(vesk.current(), VeskStateId::Hang);
  EXPECT_EQ(vesk.members.handStatus, objects::HandStatus::Grabbing);
  EXPECT_FALSE(vesk.getState().falling);
}
