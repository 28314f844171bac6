// The playthrough's movement course in a running kit level, played by the playthrough's player under its input: the
// slope slid down, the pit jumped with the ledge beyond grabbed, the pool swum through and climbed out of, the level
// ended; and without the jump, the grab or the swim up the end stays out of reach.
#include "engine/objects/veskobject.h"
#include "loader/file/item.h"
#include "loader/file/level/level.h"
#include "playthroughcourse.h"
#include "worldtesting.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>

namespace worldtest
{
namespace
{
using engine::VeskStateId;
using engine::objects::UnderwaterState;
using engine::objects::VeskObject;
using hid::Action;

constexpr int HallRow = 5;
constexpr int32_t HallSize = 12;
// x of the course's first column: the hall's last but one
constexpr int32_t CourseX = (HallSize - 2) * 1024;

constexpr int32_t columnX(int column)
{
  return CourseX + column * 1024;
}

// A hall like the playthrough's, 12 x 12 sectors, the course leaving it east in row 5, where the player stands at x,
// facing east.
LevelBuilder courseLevel(int32_t x)
{
  LevelBuilder b;
  const auto hall = b.addRoom(0, 0, HallSize, HallSize, 0, -2048);
  (void)b.addBox(hall, 1, 1, HallSize - 2, HallSize - 2);
  course::addCourse(b, hall, HallRow);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  b.addSimpleModel(0, course::PlayerBones, course::playerAnimations());
  levelfile::ItemData item;
  item.room = static_cast<uint16_t>(hall);
  item.position = {x, 0, HallRow * 1024 + 512};
  item.rotation = 0x4000;
  item.shade1 = -1;
  item.shade2 = -1;
  b.addItem(item);
  return b;
}

VeskStateId current(const VeskObject& vesk)
{
  return static_cast<VeskStateId>(vesk.m_state.currentAnimState.get());
}

class PlaythroughCourseTest : public WorldTest
{
protected:
  VeskObject& start(int32_t x)
  {
    standIn->factory.realObjects = true;
    auto& w = build(courseLevel(x));
    return dynamic_cast<VeskObject&>(*w.getPlayerObject());
  }

  // Plays the step; the states the player was in at the end of its ticks.
  std::set<VeskStateId> play(const VeskObject& vesk, const course::Step& step)
  {
    std::set<VeskStateId> seen;
    for(int tick = 0; tick < step.ticks; ++tick)
    {
      standIn->input.apply(InputTick{step.held, {}});
      world->gameTick(false);
      seen.emplace(current(vesk));
    }
    return seen;
  }
};
} // namespace

TEST_F(PlaythroughCourseTest, SlideJumpGrabSwimAndClimbOutToTheEnd)
{
  // where the player is after each step: nullopt where the step's start decides it
  struct After
  {
    std::optional<int32_t> x;
    std::optional<int32_t> y;
    VeskStateId state;
    UnderwaterState water;
    // states the step passes through
    std::set<VeskStateId> through;
  };
  const auto onLand = UnderwaterState::OnLand;
  const auto underWater = UnderwaterState::Diving;
  const auto pitEdge = columnX(course::PitColumn) - 101;
  const std::map<std::string, After> expected{
    {"ran east", {std::nullopt, 0, VeskStateId::RunForward, onLand, {}}},
    // a walker stops 101 short of the slope
    {"walked to the slope", {columnX(course::SlopeColumn) - 101, 0, VeskStateId::Stop, onLand, {}}},
    {"ran onto the slope", {std::nullopt, std::nullopt, VeskStateId::SlideForward, onLand, {VeskStateId::RunForward}}},
    // and 101 short of the pit
    {"slid down the slope and walked to the pit",
      {pitEdge, course::SlopeBottom, VeskStateId::Stop, onLand, {VeskStateId::SlideForward, VeskStateId::WalkForward}}},
    {"stood at the pit", {pitEdge, course::SlopeBottom, VeskStateId::Stop, onLand, {}}},
    {"jumped", {pitEdge, course::SlopeBottom, VeskStateId::JumpForward, onLand, {VeskStateId::JumpPrepare}}},
    {"climbed onto the ledge and ran into the pool",
      {std::nullopt, std::nullopt, VeskStateId::UnderwaterStop, underWater,
        {VeskStateId::Reach, VeskStateId::Hang, VeskStateId::Climbing, VeskStateId::RunForward}}},
    {"pitched up", {std::nullopt, std::nullopt, VeskStateId::UnderwaterForward, underWater, {}}},
    {"swam", {std::nullopt, std::nullopt, VeskStateId::UnderwaterForward, underWater, {}}},
    // treading water just below the surface
    {"swam up", {std::nullopt, course::PoolSurface + 1, VeskStateId::OnWaterStop, UnderwaterState::Swimming, {}}},
    // out on the edge, running on
    {"climbed out of the pool", {std::nullopt, course::ExitEdge, VeskStateId::RunForward, onLand,
                                  {VeskStateId::OnWaterForward, VeskStateId::OnWaterExit}}},
  };

  // where the playthrough's player starts the course, and further east and west
  for(const int32_t x : {columnX(course::SlopeColumn) - 5500, 8 * 1024 + 512, CourseX + 400})
  {
    SCOPED_TRACE(x);
    auto& vesk = start(x);
    // standing a tick takes the heading as the direction of movement, as it has for the playthrough's player
    (void)play(vesk, {1, {}, ""});
    for(const auto& step : course::steps())
    {
      SCOPED_TRACE(step.done);
      const auto seen = play(vesk, step);
      const auto& after = expected.at(step.done);
      const auto& position = vesk.m_state.location.position;
      if(after.x.has_value())
      {
        EXPECT_EQ(position.x.get(), *after.x);
      }
      if(after.y.has_value())
      {
        EXPECT_EQ(position.y.get(), *after.y);
      }
      EXPECT_EQ(position.z.get(), HallRow * 1024 + 512);
      EXPECT_EQ(current(vesk), after.state);
      EXPECT_EQ(vesk.underwaterState, after.water);
      for(const auto state : after.through)
        EXPECT_TRUE(seen.contains(state)) << static_cast<int>(state);
      EXPECT_EQ(world->levelFinished(), step.done == "climbed out of the pool");
    }
  }
}

TEST_F(PlaythroughCourseTest, WithoutTheJumpTheGrabOrTheSwimUpTheEndIsOutOfReach)
{
  // the course's steps with the input of some replaced, and where the player ends
  struct Case
  {
    const char* what;
    std::map<std::string, std::vector<Action>> replaced;
    std::optional<int32_t> y;
    UnderwaterState water;
  };
  const std::vector<Action> forward{Action::Forward};
  for(const auto& c : {Case{"running off the edge", {{"jumped", forward}}, course::PitFloor, UnderwaterState::OnLand},
        Case{"jumping without reaching",
          {{"jumped", {Action::Jump, Action::Forward}}, {"climbed onto the ledge and ran into the pool", forward}},
          course::PitFloor, UnderwaterState::OnLand},
        Case{"staying under water", {{"swam up", {}}}, std::nullopt, UnderwaterState::Diving}})
  {
    SCOPED_TRACE(c.what);
    auto& vesk = start(8 * 1024 + 512);
    (void)play(vesk, {1, {}, ""});
    for(auto step : course::steps())
    {
      if(const auto it = c.replaced.find(step.done); it != c.replaced.end())
        step.held = it->second;
      (void)play(vesk, step);
    }
    EXPECT_FALSE(world->levelFinished());
    if(c.y.has_value())
    {
      EXPECT_EQ(vesk.m_state.location.position.y.get(), *c.y);
    }
    EXPECT_EQ(vesk.underwaterState, c.water);
    EXPECT_LT(vesk.m_state.location.position.x.get(), columnX(course::ExitColumn));
  }
}
} // namespace worldtest
