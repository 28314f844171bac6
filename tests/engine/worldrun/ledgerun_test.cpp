// The player in the air and on an edge in a running kit level under scripted input: a jump over a pit, the reach
// that grabs the far edge, a shimmy to the side wall and the pull-up, at the positions the jump's numbers and the
// kit's animations give; a run into a pit that the pit's far wall stops.
#include "engine/objects/veskobject.h"
#include "loader/file/item.h"
#include "loader/file/level/level.h"
#include "playerlevel.h"
#include "worldtesting.h"

#include <gtest/gtest.h>

namespace worldtest
{
namespace
{
using engine::AnimationId;
using engine::VeskStateId;
using hid::Action;

// The jump command: 60 up and 80 forward per tick.
constexpr int16_t JumpUp = -60;
constexpr int16_t JumpForward = 80;
constexpr int32_t ShimmySpeed = 16;
// The top of the box of the reaching, hanging and climbing player, above the feet.
constexpr int16_t ArmsUp = -800;
constexpr int16_t PullUpForward = 300;

std::vector<PlayerAnimation> ledgeAnimations()
{
  return joined(
    {{{AnimationId::STAY_SOLID, VeskStateId::Stop}}, jumpAndHangMoves(JumpUp, JumpForward, ArmsUp, PullUpForward),
      {{AnimationId::CLIMB_LEFT, VeskStateId::ShimmyLeft, ShimmySpeed, 1, std::nullopt, true, {}, ArmsUp},
        {AnimationId::CLIMB_RIGHT, VeskStateId::ShimmyRight, ShimmySpeed, 1, std::nullopt, true, {}, ArmsUp}}});
}

// A corridor along +z, one sector wide (x 1024..2047), ceilings at -3072; floors by sector row: 1, 2: 0 (the player
// starts in row 2 at z 2560)   3: a pit 2048 deep   4, 5: a ledge at -512, its edge at z 4096.
LevelBuilder ledgeLevel()
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 3, 7, 2048, -3072);
  const int32_t floors[] = {0, 0, 0, 2048, -512, -512, 0};
  for(int dz = 1; dz <= 5; ++dz)
    b.room(room).setHeights(1, dz, floors[dz], -3072);
  (void)b.addBox(room, 1, 1, 1, 5);
  b.addCamera({{1536, -1024, 1536}, 0, 0});
  b.addSimpleModel(0, 1, playerAnimations(ledgeAnimations()));
  b.addItem(0, room, 1, 2);
  return b;
}

// Walking to a wall, jumping up and hanging: the jump-up's command moves 4 a tick toward the wall; reaching up, the
// box's top is 820 above the feet, hanging 800.
constexpr int16_t ReachUp = -820;
constexpr int32_t WalkSpeed = 32;

std::vector<PlayerAnimation> wallAnimations()
{
  return {
    {AnimationId::WALK_FORWARD, VeskStateId::WalkForward, WalkSpeed},
    {AnimationId::STAY_SOLID, VeskStateId::Stop},
    // its upward speed is the one the climb asks for
    {AnimationId::STAY_TO_GRAB, VeskStateId::JumpUp, 0, 1, AnimationId::TRY_HANG_VERTICAL, false, {{2, -20, 4}}},
    {AnimationId::TRY_HANG_VERTICAL, VeskStateId::JumpUp, 0, 1, std::nullopt, true, {}, ReachUp},
    {AnimationId::HANG_IDLE, VeskStateId::Hang, 0, 1, std::nullopt, true, {}, ArmsUp},
  };
}

// The corridor with a wall 1024 high across it at z 3072, the player in row 2 at z 2560.
LevelBuilder wallLevel()
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 3, 6, 0, -3072);
  for(int dz = 3; dz <= 4; ++dz)
    b.room(room).setHeights(1, dz, -1024, -3072);
  (void)b.addBox(room, 1, 1, 1, 4);
  b.addCamera({{1536, -1024, 1536}, 0, 0});
  b.addSimpleModel(0, 1, playerAnimations(wallAnimations()));
  b.addItem(0, room, 1, 2);
  return b;
}

std::vector<PlayerAnimation> fallAnimations()
{
  return {
    {AnimationId::STAY_SOLID, VeskStateId::Stop},
    {AnimationId::FREE_FALL_FORWARD, VeskStateId::JumpForward},
    {AnimationId::FREE_FALL_LONG, VeskStateId::FreeFall},
    {AnimationId::LANDING_HARD, VeskStateId::Stop, 0, 1, AnimationId::STAY_SOLID},
    {AnimationId::RUN_TO_DIE, VeskStateId::Death},
  };
}

// One sector with its floor at 0, the player standing in the air at the height above it.
LevelBuilder dropLevel(int32_t height)
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 3, 3, 0, -6144);
  (void)b.addBox(room, 1, 1, 1, 1);
  b.addCamera({{1536, -1024, 1536}, 0, 0});
  b.addSimpleModel(0, 1, playerAnimations(fallAnimations()));
  levelfile::ItemData item;
  item.room = static_cast<uint16_t>(room);
  item.position = {1536, -height, 1536};
  item.shade1 = -1;
  item.shade2 = -1;
  b.addItem(item);
  return b;
}

constexpr int32_t RunSpeed = 64;
constexpr int32_t PitDepth = 1024;
constexpr int16_t East = 0x4000;

std::vector<PlayerAnimation> pitAnimations()
{
  auto animations = fallAnimations();
  animations.push_back({AnimationId::RUN, VeskStateId::RunForward, RunSpeed});
  // bouncing off a wall in the air, from its second frame
  animations.push_back({AnimationId::SMASH_JUMP, VeskStateId::FreeFall, 0, 2, AnimationId::FREE_FALL_LONG});
  return animations;
}

// A hall along +x, one sector wide (z 1024..2047), floors at 0 but for a pit 1024 deep and `width` sectors wide
// from x 3072, in a box of its own; the sector beyond the pit (from `farEdge(width)`) awards secret 1. The player
// starts in column 1 at x 1536, facing east.
LevelBuilder pitLevel(int width)
{
  LevelBuilder b;
  const int columns = 2 + width + 2;
  const auto room = b.addRoom(0, 0, static_cast<uint16_t>(columns + 2), 3, PitDepth, -2048);
  for(int dx = 1; dx <= columns; ++dx)
    b.room(room).setHeights(dx, 1, dx > 2 && dx <= 2 + width ? PitDepth : 0, -2048);
  b.room(room).sector(3 + width, 1).floorData.trigger(TriggerType::Trigger, triggerSetup(),
    {command(Opcode::Secret, 1)});
  (void)b.addBox(room, 1, 1, 2, 1);
  (void)b.addBox(room, 3, 1, 2 + width, 1);
  (void)b.addBox(room, 3 + width, 1, columns, 1);
  b.addCamera({{1536, -1024, 1536}, 0, 0});
  b.addSimpleModel(0, 1, playerAnimations(pitAnimations()));
  b.addItem(0, room, 1, 1, East);
  return b;
}

constexpr int32_t farEdge(int width)
{
  return (3 + width) * 1024;
}

class LedgeRunTest : public WorldTest
{
protected:
  engine::objects::VeskObject& start(const LevelBuilder& level)
  {
    standIn->factory.realObjects = true;
    auto& w = build(level);
    return dynamic_cast<engine::objects::VeskObject&>(*w.getPlayerObject());
  }

  void run(int ticks, const std::vector<Action>& held = {})
  {
    for(int tick = 0; tick < ticks; ++tick)
    {
      standIn->input.apply(InputTick{held, {}});
      world->gameTick(false);
    }
  }

  static void expectAt(const engine::objects::VeskObject& vesk, int32_t x, int32_t y, int32_t z, VeskStateId state)
  {
    EXPECT_EQ(vesk.m_state.location.position.x.get(), x);
    EXPECT_EQ(vesk.m_state.location.position.y.get(), y);
    EXPECT_EQ(vesk.m_state.location.position.z.get(), z);
    EXPECT_EQ(vesk.m_state.currentAnimState.get(), static_cast<uint16_t>(state));
  }
};

// The height after n ticks of the jump: each tick gravity adds 6 to the fall speed before it moves the player.
constexpr int32_t jumpHeight(int32_t n)
{
  return JumpUp * n + 3 * n * (n + 1);
}
} // namespace

TEST_F(LedgeRunTest, JumpGrabShimmyPullUp)
{
  auto& vesk = start(ledgeLevel());
  run(5);
  expectAt(vesk, 1536, 0, 2560, VeskStateId::Stop);

  // Jump makes JumpPrepare current; with Forward held and a floor ahead JumpForward follows, and the next tick the
  // jump command throws the player.
  const std::vector jumping{Action::Jump, Action::Forward, Action::Action};
  run(1, jumping);
  expectAt(vesk, 1536, 0, 2560, VeskStateId::JumpPrepare);
  run(1, jumping);
  expectAt(vesk, 1536, 0, 2560, VeskStateId::JumpForward);
  run(1, jumping);
  expectAt(vesk, 1536, jumpHeight(1), 2560 + JumpForward, VeskStateId::JumpForward);
  EXPECT_TRUE(vesk.m_state.falling);
  // Action held reaches from the next tick on; the top of the arc after 10 ticks
  run(1, jumping);
  expectAt(vesk, 1536, jumpHeight(2), 2560 + 2 * JumpForward, VeskStateId::Reach);
  run(8, jumping);
  expectAt(vesk, 1536, jumpHeight(10), 2560 + 10 * JumpForward, VeskStateId::Reach);
  EXPECT_EQ(jumpHeight(10), -270);
  // After 18 ticks the front probe, 100 ahead, meets the ledge: the reach slides down its wall, held back one unit
  // before it.
  run(8, jumping);
  expectAt(vesk, 1536, jumpHeight(18), 4096 - 101, VeskStateId::Reach);
  // At tick 23 the top of the box (800 above the feet) is still 12 above the edge; at 24 it passes it (-440 after a
  // fall of 84): the player grabs and hangs with the top of its box at the edge.
  run(5, jumping);
  expectAt(vesk, 1536, jumpHeight(23), 4096 - 101, VeskStateId::Reach);
  EXPECT_EQ(jumpHeight(23) + ArmsUp, -512 - 12);
  run(1, jumping);
  expectAt(vesk, 1536, -512 - ArmsUp, 4096 - 101, VeskStateId::Hang);
  EXPECT_EQ(vesk.handStatus, engine::objects::HandStatus::Grabbing);
  EXPECT_EQ(vesk.m_state.fallspeed, core::Speed{0});
  EXPECT_FALSE(vesk.m_state.falling);

  // Hanging with Action held stays put.
  run(5, {Action::Action});
  expectAt(vesk, 1536, 288, 3995, VeskStateId::Hang);

  // Right shimmies: the first tick still moves along the heading, into the wall, which holds the player back; then
  // 16 a tick to the right until the side wall at x 2048 lies within 100: that tick returns to where it began and
  // hangs.
  const std::vector shimmying{Action::Right, Action::Action};
  run(1, shimmying);
  expectAt(vesk, 1536, 288, 3995, VeskStateId::ShimmyRight);
  run(25, shimmying);
  expectAt(vesk, 1536 + 25 * ShimmySpeed, 288, 3995, VeskStateId::ShimmyRight);
  run(1, shimmying);
  expectAt(vesk, 1936, 288, 3995, VeskStateId::Hang);

  // Forward pulls up from an edge 800 above the feet: Climbing from the next tick, and past the climb's four frames
  // its end commands put the player on the ledge.
  const std::vector pullingUp{Action::Forward, Action::Action};
  run(1, pullingUp);
  EXPECT_EQ(vesk.m_state.goalAnimState.get(), static_cast<uint16_t>(VeskStateId::Climbing));
  run(4, pullingUp);
  expectAt(vesk, 1936, 288, 3995, VeskStateId::Climbing);
  run(1, pullingUp);
  expectAt(vesk, 1936, -512, 3995 + PullUpForward, VeskStateId::Stop);
  EXPECT_EQ(vesk.handStatus, engine::objects::HandStatus::None);

  run(10);
  expectAt(vesk, 1936, -512, 4295, VeskStateId::Stop);
}

TEST_F(LedgeRunTest, JumpUpToAnEdgeHangAndDrop)
{
  auto& vesk = start(wallLevel());

  // Walking with Action held, on the 13th tick (z 2976) the front probe meets the wall, whose edge is 1024 up:
  // held back to 100 short of it, the player jumps up at 3 + trunc(sqrt(12 x (1024 - 800))) = 54 a tick.
  const std::vector walkClimbing{Action::Forward, Action::Walk, Action::Action};
  run(12, walkClimbing);
  expectAt(vesk, 1536, 0, 2560 + 12 * WalkSpeed, VeskStateId::WalkForward);
  run(1, walkClimbing);
  expectAt(vesk, 1536, 0, 3072 - 101, VeskStateId::JumpUp);
  EXPECT_EQ(vesk.fallSpeedOverride, core::Speed{-54});

  // Rising 48, 42, ... a tick; on the 7th the top of the reaching box passes the edge: from 6 under it to 6 over it
  // (y -210). Hanging, the top of the hanging box is at the edge.
  run(6, {Action::Action});
  expectAt(vesk, 1536, -198, 2971, VeskStateId::JumpUp);
  EXPECT_EQ(vesk.fallSpeedOverride, core::Speed{0});
  run(1, {Action::Action});
  expectAt(vesk, 1536, -1024 - ArmsUp, 2971, VeskStateId::Hang);
  EXPECT_EQ(vesk.handStatus, engine::objects::HandStatus::Grabbing);
  run(5, {Action::Action});
  expectAt(vesk, 1536, -224, 2971, VeskStateId::Hang);

  // Released, the player drops with the top of the reaching box 2 under the edge, falls 7, 13, 19, ... a tick and
  // lands on the 8th tick (fall speed 49, unhurt).
  run(1);
  expectAt(vesk, 1536, -1024 + 2 - ReachUp, 2971, VeskStateId::JumpUp);
  EXPECT_EQ(vesk.handStatus, engine::objects::HandStatus::None);
  run(7);
  expectAt(vesk, 1536, -27, 2971, VeskStateId::JumpUp);
  run(1);
  expectAt(vesk, 1536, 0, 2971, VeskStateId::JumpUp);
  EXPECT_EQ(vesk.m_state.goalAnimState.get(), static_cast<uint16_t>(VeskStateId::Stop));
  EXPECT_EQ(vesk.m_state.health, core::Health{1000});
  run(1);
  expectAt(vesk, 1536, 0, 2971, VeskStateId::Stop);
}

TEST_F(LedgeRunTest, FreeFallLandsHurtOrDead)
{
  // Standing in the air the player falls from the first tick on: 6, 12, ... 126 a tick, then one more each tick
  // from 132; above 131 the fall is a free fall. After n ticks from 22 on it has fallen 1386 + 132 + ... + (110 + n).
  struct Case
  {
    int32_t height;
    int32_t fallTicks;
    // the feet's height the tick before
    int32_t before;
    int32_t health;
    VeskStateId landed;
  };
  // 3600: 3471 after 36 ticks, landing at 147 (7 x 7 x 1000 / 196 = 250 lost); 4800: 4675 after 44, landing at 155
  for(const auto& c : {Case{3600, 37, -129, 750, VeskStateId::Stop}, Case{4800, 45, -125, -16384, VeskStateId::Death}})
  {
    SCOPED_TRACE(c.height);
    auto& vesk = start(dropLevel(c.height));
    run(1);
    expectAt(vesk, 1536, -c.height, 1536, VeskStateId::JumpForward);
    EXPECT_TRUE(vesk.m_state.falling);
    run(23);
    expectAt(vesk, 1536, -c.height + 1386 + 132 + 133, 1536, VeskStateId::FreeFall);
    run(c.fallTicks - 24);
    expectAt(vesk, 1536, c.before, 1536, VeskStateId::FreeFall);
    run(1);
    expectAt(vesk, 1536, 0, 1536, c.landed == VeskStateId::Stop ? VeskStateId::Stop : VeskStateId::FreeFall);
    EXPECT_EQ(vesk.m_state.health, core::Health{c.health});
    EXPECT_EQ(vesk.m_state.goalAnimState.get(), static_cast<uint16_t>(c.landed));
    EXPECT_FALSE(vesk.m_state.falling);
    run(1);
    EXPECT_EQ(vesk.m_state.currentAnimState.get(), static_cast<uint16_t>(c.landed));
  }
}

TEST_F(LedgeRunTest, RunningIntoAPitEndsInIt)
{
  // Running east without jumping the player runs off the edge at x 3072 and falls. A pit one sector wide meets the
  // front probe 630 down, where the far floor is a wall to the airborne probe: the player bounces off it, held one
  // unit short of the probe's reach. From a pit two sectors wide the player lands first and runs into the wall.
  // Never does it get onto the floor beyond, and that floor's trigger stays quiet.
  for(const int width : {1, 2})
  {
    SCOPED_TRACE(width);
    auto& vesk = start(pitLevel(width));
    run(1);
    expectAt(vesk, 1536, 0, 1536, VeskStateId::Stop);
    bool fell = false;
    bool bounced = false;
    for(int tick = 0; tick < 120; ++tick)
    {
      run(1, {Action::Forward});
      const auto& position = vesk.m_state.location.position;
      fell = fell || vesk.m_state.falling;
      bounced = bounced || vesk.m_state.currentAnimState.get() == static_cast<uint16_t>(VeskStateId::FreeFall);
      ASSERT_LT(position.x.get(), farEdge(width)) << "tick " << tick << " at y " << position.y.get();
    }
    run(20);
    EXPECT_TRUE(fell);
    EXPECT_EQ(bounced, width == 1);
    expectAt(vesk, farEdge(width) - 101, PitDepth, 1536, VeskStateId::Stop);
    EXPECT_FALSE(vesk.m_state.falling);
    EXPECT_TRUE(world->getSecretsFound().none());
  }
}
} // namespace worldtest
