// The movement course of the playthrough test's level, its player and the input that plays it, shared by the
// playthrough (tests/share) and its in-process kit test.
//
// The course leads east out of a room, along one sector row: a steep slope down, a pit too wide and deep to cross but
// by a jump that grabs the ledge beyond, and a pool whose far edge rises above its surface, so that only a swimmer
// who dives in, swims up and climbs out reaches the end of the level there.
#pragma once

#include "engine/animationids.h"
#include "engine/veskstateids.h"
#include "hid/actions.h"
#include "playerlevel.h"
#include "support/testworld/levelbuilder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace worldtest::course
{
using engine::AnimationId;
using engine::VeskStateId;

// The player's fifteen bones hold the weapons.
constexpr std::size_t PlayerBones = 15;
constexpr int32_t RunSpeed = 64;
constexpr int32_t WalkSpeed = 32;
constexpr int32_t SlideSpeed = 64;
// the jump command: 60 up and 80 forward per tick
constexpr int16_t JumpUp = -60;
constexpr int16_t JumpForward = 80;
// the top of the box of the reaching, hanging and climbing player, above the feet
constexpr int16_t ArmsUp = -800;
constexpr int16_t PullUpForward = 300;
// picking up on land takes the item at absolute frame 3443
constexpr uint16_t PickUpFirstFrame = 3440;
// the animation commands that free the player's hands
constexpr int16_t EmptyHandsCommand = 3;

// The player of the playthrough: it stands, runs 64 and walks 32 a frame, picks up (ten frames from 3440), pulls
// switches (eight frames), slides down slopes, jumps (60 up and 80 forward), reaches for, hangs on and climbs onto
// edges, falls and lands, and dives, swims, surfaces and climbs out of water.
[[nodiscard]] inline std::vector<PlayerAnimation> playerMoves()
{
  const auto stand = AnimationId::STAY_SOLID;
  return joined(
    {groundMoves(WalkSpeed, RunSpeed, SlideSpeed), jumpAndHangMoves(JumpUp, JumpForward, ArmsUp, PullUpForward),
      {
        // with the hands freed at their ends
        {AnimationId::PICKUP, VeskStateId::PickUp, 0, 10, stand, false, {{EmptyHandsCommand}}, -128, PickUpFirstFrame},
        {AnimationId::PULL_SWITCH_DOWN, VeskStateId::SwitchDown, 0, 8, stand, false, {{EmptyHandsCommand}}},
        {AnimationId::PULL_SWITCH_UP, VeskStateId::SwitchUp, 0, 8, stand, false, {{EmptyHandsCommand}}},
        // falling off an edge, bouncing off a wall in the air (from its second frame), landing hard or dead
        {AnimationId::FREE_FALL_FORWARD, VeskStateId::JumpForward},
        {AnimationId::SMASH_JUMP, VeskStateId::FreeFall, 0, 2, AnimationId::FREE_FALL_LONG},
        {AnimationId::LANDING_HARD, VeskStateId::Stop, 0, 1, stand},
        {AnimationId::RUN_TO_DIE, VeskStateId::Death},
        // in water
        {AnimationId::UNDERWATER_SWIM_FORWARD, VeskStateId::UnderwaterForward},
        {AnimationId::UNDERWATER_SWIM_SOLID, VeskStateId::UnderwaterInertia},
        {AnimationId::UNDERWATER_IDLE, VeskStateId::UnderwaterStop},
        {AnimationId::FREE_FALL_TO_UNDERWATER, VeskStateId::UnderwaterDiving},
        {AnimationId::FREE_FALL_TO_UNDERWATER_ALTERNATE, VeskStateId::UnderwaterDiving},
        {AnimationId::UNDERWATER_TO_ONWATER, VeskStateId::OnWaterStop},
        {AnimationId::ONWATER_SWIM_FORWARD, VeskStateId::OnWaterForward},
        {AnimationId::CLIMB_OUT_OF_WATER, VeskStateId::OnWaterExit},
        {AnimationId::UNDERWATER_DEATH, VeskStateId::WaterDeath},
        {AnimationId::STAY_TO_DEATH, VeskStateId::Death},
      }});
}

// The player's model of those moves.
[[nodiscard]] inline std::vector<testsupport::testworld::AnimationSpec> playerAnimations()
{
  return worldtest::playerAnimations(playerMoves(), PlayerBones);
}

// Heights along the course (y grows downward).
constexpr int32_t SlopeBottom = 768;
constexpr int32_t PitFloor = SlopeBottom + 2048;
// A jump rises 270, and lands on floors up to 256 above the feet: the ledge lies higher, only a reach gets onto it.
constexpr int32_t LedgeTop = SlopeBottom - 768;
// The pool's floor lies level with the ledge, its surface 1024 above, the edge beyond it 256 above that.
constexpr int32_t PoolSurface = LedgeTop - 1024;
constexpr int32_t ExitEdge = PoolSurface - 256;
constexpr int32_t CourseCeiling = -2048;

// The course's columns, counted east from the room it leaves: the slope, the pit and the exit edge in the pool's air
// room.
constexpr int SlopeColumn = 3;
constexpr int PitColumn = 6;
constexpr int ExitColumn = 13;

// The course east of room `from` (whose floor is 0 in row `row` of its two eastmost columns), leaving it in that row;
// the edge out of the pool ends the level. Its columns, x from from's last but one sector column (x0) on: 0, 1: the
// room's east columns; 2: floor 0; 3: a slope down to 768; 4, 5: 768; 6: a pit 2048 deep; 7 to 9: a ledge 768
// above the near side; 10 to 12: a pool (floor at the ledge's height, its surface 1024 above) with air above it;
// 13: an edge 256 above the surface, the end of the level. The course has no boxes: no creature goes there, and the
// level's creatures, which pick boxes at random to roam to, keep the choice they had.
inline void addCourse(testsupport::testworld::LevelBuilder& b, std::size_t from, int row)
{
  namespace tw = testsupport::testworld;
  const auto& room = b.room(from);
  const auto x0 = room.x + (room.sectorsX - 2) * tw::SectorSize;
  const auto z0 = room.z + (row - 1) * tw::SectorSize;

  // columns 0 to 10 of the course, 10 its portal into the pool
  const auto course = b.addRoom(x0, z0, 11, 3, PitFloor, CourseCeiling);
  auto& c = b.room(course);
  const int32_t floors[] = {0, 0, 0, 0, SlopeBottom, SlopeBottom, PitFloor, LedgeTop, LedgeTop, LedgeTop};
  for(int dx = 1; dx <= 9; ++dx)
    c.setHeights(dx, 1, floors[dx], CourseCeiling);
  // down along +x, from 0 at its west side to 768 at its east side
  c.sector(SlopeColumn, 1).floorData.floorSlant(-3, 0);
  b.connect(from, course);

  // columns 9 to 14: the pool's portal, three open columns, the one under the edge and its east wall
  const auto poolX = x0 + 9 * tw::SectorSize;
  const auto pool = b.addRoom(poolX, z0, 6, 3, LedgeTop, PoolSurface);
  const auto air = b.addRoom(poolX, z0, 6, 3, PoolSurface, CourseCeiling - 768);
  b.room(pool).water = true;
  b.stack(pool, air);
  b.connect(course, pool);
  const auto edgeColumn = ExitColumn - 9;
  auto& edge = b.room(air).sector(edgeColumn, 1);
  edge.floor = ExitEdge;
  edge.roomBelow = 255;
  b.room(pool).sector(edgeColumn, 1).roomAbove = 255;
  edge.floorData.trigger(tw::TriggerType::Trigger, tw::triggerSetup(), {tw::command(tw::Opcode::EndLevel, 0)});
}

// One step of the course's input: the actions held for that many ticks, and what the player has done by its end.
struct Step
{
  int ticks;
  std::vector<hid::Action> held;
  std::string done;
};

// From anywhere in the course's row 2600 to 5500 west of the slope, facing east: running east, then walking to the
// slope's top, where a walker stops; running onto it and sliding down; walking on to the pit's edge, where a walker
// stops again; a standing jump over the pit, reaching for the ledge, pulling up and running on into the pool; pitching
// up, swimming on under water and up to the surface; swimming to the edge beyond and climbing out, which ends the
// level.
[[nodiscard]] inline std::vector<Step> steps()
{
  using hid::Action;
  return {
    {40, {Action::Forward}, "ran east"},
    {100, {Action::Forward, Action::Walk}, "walked to the slope"},
    {4, {Action::Forward}, "ran onto the slope"},
    {80, {Action::Forward, Action::Walk}, "slid down the slope and walked to the pit"},
    {2, {}, "stood at the pit"},
    {2, {Action::Jump, Action::Forward, Action::Action}, "jumped"},
    {80, {Action::Forward, Action::Action}, "climbed onto the ledge and ran into the pool"},
    {20, {Action::Backward, Action::Jump}, "pitched up"},
    {26, {Action::Jump}, "swam"},
    {27, {Action::Backward, Action::Jump}, "swam up"},
    {40, {Action::Forward, Action::Action}, "climbed out of the pool"},
  };
}
} // namespace worldtest::course
