// The player on the ground of a running kit level under scripted input: standing, turning, walking up and down a
// step, climbing a higher one, running down a step and sliding down a slope, at the positions the moves and the
// kit's animation speeds give.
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

constexpr int32_t WalkSpeed = 32;
constexpr int32_t RunSpeed = 64;
constexpr int32_t SlideSpeed = 64;
constexpr int16_t ClimbForward = 200;

std::vector<PlayerAnimation> groundAnimations()
{
  return joined({groundMoves(WalkSpeed, RunSpeed, SlideSpeed),
    {// onto the step and forward with the hands freed at the end
      {AnimationId::CLIMB_2CLICK, VeskStateId::Climbing, 0, 4, AnimationId::STAY_SOLID, false,
        {{1, 0, -512, ClimbForward}, {3}}}}});
}

// A corridor along +z, one sector wide (x 1024..2047), floors by sector row:
//   1, 2: 0 (the player starts in row 1 at z 1536)   3: -256 (one click up)   4, 5: 0
//   6, 7: -512 (two clicks up)   8: -256   9: a slope from -256 down to 512 along +z (z slant -3)   10, 11: 512
LevelBuilder groundLevel()
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 3, 13, 512, -2048);
  const int32_t floors[] = {0, 0, 0, -256, 0, 0, -512, -512, -256, -256, 512, 512, 0};
  for(int dz = 1; dz <= 11; ++dz)
    b.room(room).setHeights(1, dz, floors[dz], -2048);
  b.room(room).sector(1, 9).floorData.floorSlant(0, -3);
  (void)b.addBox(room, 1, 1, 1, 11);
  b.addCamera({{1536, -1024, 1536}, 0, 0});
  b.addSimpleModel(0, 1, playerAnimations(groundAnimations()));
  b.addItem(0, room, 1, 1);
  return b;
}

// Sliding backward and jumping back off the slope: 64 a tick, the jump 40 up and 40 back.
constexpr int16_t JumpBackUp = -40;
constexpr int16_t JumpBackSpeed = 40;

std::vector<PlayerAnimation> slopeAnimations()
{
  return {
    {AnimationId::STAY_SOLID, VeskStateId::Stop},
    {AnimationId::START_SLIDE_BACKWARD, VeskStateId::SlideBackward, 0, 1, AnimationId::SLIDE_BACKWARD},
    {AnimationId::SLIDE_BACKWARD, VeskStateId::SlideBackward, SlideSpeed},
    {AnimationId::JUMP_BACK_BEGIN, VeskStateId::JumpBack, 0, 1, AnimationId::JUMP_BACK, false,
      {{2, JumpBackUp, JumpBackSpeed}}},
    {AnimationId::JUMP_BACK, VeskStateId::JumpBack},
  };
}

// A corridor along +z: row 1 flat at 768, row 2 a slope rising from 768 at z 2048 towards 0 at z 3072 (z slant 3),
// row 3 flat at 0. The player stands on the slope at z 2560 (its height there 384), facing up it.
LevelBuilder slopeLevel()
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 3, 5, 768, -2048);
  const int32_t floors[] = {0, 768, 0, 0, 0};
  for(int dz = 1; dz <= 3; ++dz)
    b.room(room).setHeights(1, dz, floors[dz], -2048);
  b.room(room).sector(1, 2).floorData.floorSlant(0, 3);
  (void)b.addBox(room, 1, 1, 1, 3);
  b.addCamera({{1536, -1024, 1536}, 0, 0});
  b.addSimpleModel(0, 1, playerAnimations(slopeAnimations()));
  levelfile::ItemData item;
  item.type = 0;
  item.room = static_cast<uint16_t>(room);
  item.position = {1536, 384, 2560};
  item.shade1 = -1;
  item.shade2 = -1;
  b.addItem(item);
  return b;
}

class GroundRunTest : public WorldTest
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

  static void expectAt(const engine::objects::VeskObject& vesk, int32_t y, int32_t z, VeskStateId state)
  {
    EXPECT_EQ(vesk.m_state.location.position.x.get(), 1536);
    EXPECT_EQ(vesk.m_state.location.position.y.get(), y);
    EXPECT_EQ(vesk.m_state.location.position.z.get(), z);
    EXPECT_EQ(vesk.m_state.currentAnimState.get(), static_cast<uint16_t>(state));
  }
};
} // namespace

TEST_F(GroundRunTest, StandTurnWalkClimbRunAndSlide)
{
  auto& vesk = start(groundLevel());

  run(10);
  expectAt(vesk, 0, 1536, VeskStateId::Stop);

  // Right for 12 ticks: the first makes TurnRightSlow current, then 2.25 degrees more turn per tick less the
  // 2-degree decay; above 4 it becomes TurnFast at 8 degrees (6 after the decay); released, the turn decays.
  run(8, {Action::Right});
  EXPECT_EQ(vesk.m_state.currentAnimState.get(), static_cast<uint16_t>(VeskStateId::TurnRightSlow));
  run(4, {Action::Right});
  EXPECT_EQ(vesk.m_state.currentAnimState.get(), static_cast<uint16_t>(VeskStateId::TurnFast));
  run(8);
  // 7 slow ticks of 0x2D9999 more each (0x4FCCCBC in all), 0x16CCCC8 at the switch, 4 ticks of 0x4440000, then
  // 0x2D80000 and 0x16C0000 while stopping
  EXPECT_EQ(vesk.m_state.rotation.y, core::Angle{0x1BBD9984});
  EXPECT_EQ(vesk.yRotationSpeed, core::RotationSpeed{0});
  // the same to the left turns back exactly
  run(12, {Action::Left});
  run(8);
  EXPECT_EQ(vesk.m_state.rotation.y, core::Angle{0});
  expectAt(vesk, 0, 1536, VeskStateId::Stop);

  // Walking 32 a tick reaches row 3 (z 3072) on the 48th tick and steps up one click at once.
  const std::vector walkClimbing{Action::Forward, Action::Walk, Action::Action};
  run(47, walkClimbing);
  expectAt(vesk, 0, 1536 + 47 * WalkSpeed, VeskStateId::WalkForward);
  run(1, walkClimbing);
  expectAt(vesk, -256, 3072, VeskStateId::WalkForward);
  // row 4 on the 80th tick: one click down
  run(31, walkClimbing);
  expectAt(vesk, -256, 1536 + 79 * WalkSpeed, VeskStateId::WalkForward);
  run(1, walkClimbing);
  expectAt(vesk, 0, 4096, VeskStateId::WalkForward);
  // On the 141st tick (z 6048) the front probe 100 ahead meets the two-click step in row 6: with Action held the
  // player climbs, shifted back to 100 short of the step's edge, starting at the feet's height (-512 + 512).
  run(61, walkClimbing);
  expectAt(vesk, 0, 6043, VeskStateId::Climbing);
  EXPECT_EQ(vesk.handStatus, engine::objects::HandStatus::Grabbing);
  // The climb's four frames; past them its end commands move the player up and ahead and free the hands.
  run(3);
  expectAt(vesk, 0, 6043, VeskStateId::Climbing);
  run(1);
  expectAt(vesk, -512, 6043 + ClimbForward, VeskStateId::Stop);
  EXPECT_EQ(vesk.handStatus, engine::objects::HandStatus::None);

  // Running 64 a tick from z 6243: row 8 (one click lower, z 8192) on the 31st tick; the run goes down 50 a tick.
  run(30, {Action::Forward});
  expectAt(vesk, -512, 6243 + 30 * RunSpeed, VeskStateId::RunForward);
  run(1, {Action::Forward});
  expectAt(vesk, -462, 8227, VeskStateId::RunForward);
  run(4, {Action::Forward});
  expectAt(vesk, -262, 8227 + 4 * RunSpeed, VeskStateId::RunForward);
  run(1, {Action::Forward});
  expectAt(vesk, -256, 8227 + 5 * RunSpeed, VeskStateId::RunForward);
  // Onto the slope (z 9216) on the 47th tick at z 9251: the slide starts down the slope (heading 0) before the
  // feet follow the floor.
  run(11, {Action::Forward});
  expectAt(vesk, -256, 9251, VeskStateId::SlideForward);
  EXPECT_EQ(vesk.currentSlideAngle, core::Angle{0});
  // Sliding 64 a tick on the floor, which falls 3/4 of a unit per unit along z: 15 ticks to z 10211 (995 into the
  // slope's row), the 16th reaches the flat row 10 at 512 and the slide ends.
  run(15);
  expectAt(vesk, -256 + 995 * 3 / 4, 10211, VeskStateId::SlideForward);
  run(1);
  expectAt(vesk, 512, 10275, VeskStateId::SlideForward);
  EXPECT_EQ(vesk.m_state.goalAnimState.get(), static_cast<uint16_t>(VeskStateId::Stop));

  run(20);
  expectAt(vesk, 512, 10275, VeskStateId::Stop);
  EXPECT_EQ(vesk.m_state.rotation.y, core::Angle{0});
  EXPECT_FALSE(vesk.m_state.falling);
}

TEST_F(GroundRunTest, SlideBackwardAndJumpBackOff)
{
  // Standing on the slope, facing up it, the player slides backward down it (heading 180 degrees) at once.
  auto& vesk = start(slopeLevel());
  run(1);
  expectAt(vesk, 384, 2560, VeskStateId::SlideBackward);
  EXPECT_EQ(vesk.m_state.rotation.y, core::Angle{0});
  EXPECT_EQ(vesk.currentSlideAngle, core::Angle{static_cast<int32_t>(0x80000000u)});
  // Moving along -z rounds the step away from zero: 65 down the slope, on its floor, 577 from its top edge and 3/4
  // of that down.
  run(1);
  expectAt(vesk, 577 * 3 / 4, 2495, VeskStateId::SlideBackward);

  // Jump jumps backward off the slide; the next tick the jump starts, and it falls back onto the floor below the
  // slope after 19 ticks (rising 34, 28, ... a tick, then falling: 19 x -40 + 3 x 19 x 20 = 380 below 432, at 41 a tick
  // back, the backward step rounded away from zero).
  run(1, {Action::Jump});
  expectAt(vesk, 432, 2495, VeskStateId::JumpBack);
  run(18);
  expectAt(vesk, 432 + JumpBackUp * 18 + 3 * 18 * 19, 2495 - 18 * (JumpBackSpeed + 1), VeskStateId::JumpBack);
  EXPECT_TRUE(vesk.m_state.falling);
  run(1);
  expectAt(vesk, 768, 2495 - 19 * (JumpBackSpeed + 1), VeskStateId::JumpBack);
  EXPECT_EQ(vesk.m_state.goalAnimState.get(), static_cast<uint16_t>(VeskStateId::Stop));
  EXPECT_FALSE(vesk.m_state.falling);
  run(5);
  expectAt(vesk, 768, 1716, VeskStateId::Stop);
  EXPECT_EQ(vesk.m_state.health, core::Health{1000});
}
} // namespace worldtest
