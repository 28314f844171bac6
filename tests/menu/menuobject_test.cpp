/*
 * Checks MenuObject's per-tick helpers in isolation: animation towards a goal frame with
 * wrap-around, the rotation steppers the menu states call, and the idle spin with its input rule.
 * It also covers the visible-mesh masks per type and frame and MenuRing's angle per object.
 * Objects are built field by field, with makeAnimated setting frame count, current frame, goal and
 * direction, so each helper starts from a known state. Angles are 32-bit and a full turn is 2^32,
 * as the MenuRing cases show with 0x80000000 for two objects and 0x40000000 for four.
 */
#include "menu/menuobject.h"
#include "menu/menuring.h"
#include "menutestworld.h"

#include <gtest/gtest.h>

using menu::MenuObject;
using engine::QX1ItemId;

namespace
{
MenuObject makeAnimated(std::int32_t frameCount, std::int32_t current, std::int32_t goal, std::int32_t direction)
{
  MenuObject object;
  object.type = QX1ItemId::SmallMedipack;
  object.frameCount = frameCount;
  object.currentFrame = current;
  object.goalFrame = goal;
  object.animDirection = direction;
  return object;
}
} // namespace

TEST(MenuObjectAnimate, StepsTowardsTheGoalAndWraps)
{
  struct Case
  {
    const char* name;
    // stretch goes into animStretch; result and frameAfter are the return value and currentFrame
    // after a single animate call.
    std::int32_t frameCount, current, goal, direction, stretch;
    bool result;
    std::int32_t frameAfter;
  };
  for(const auto& c : {
        Case{"goal reached: no change", 26, 7, 7, 1, 1, false, 7},
        Case{"one frame before the goal", 26, 6, 7, 1, 1, false, 7},
        Case{"two steps per call", 26, 0, 25, 1, 1, true, 1},
        Case{"forwards wraps past the last frame", 26, 25, 3, 1, 1, true, 0},
        Case{"backwards from 0 wraps to the last frame", 26, 0, 5, -1, 1, true, 25},
        Case{"stretch 2 holds a frame for two steps", 26, 0, 25, 1, 2, true, 1},
      })
  {
    auto object = makeAnimated(c.frameCount, c.current, c.goal, c.direction);
    object.animStretch = c.stretch;
    EXPECT_EQ(object.animate(), c.result) << c.name;
    EXPECT_EQ(object.currentFrame, c.frameAfter) << c.name;
  }

  // with stretch 1 the counter alternates: one frame per call
  auto object = makeAnimated(26, 0, 25, 1);
  int calls = 0;
  // Counts the calls that report progress before animate returns false at the goal.
  while(object.animate())
    ++calls;
  EXPECT_EQ(object.currentFrame, 25);
  EXPECT_EQ(calls, 24);
}

TEST(MenuObjectRotation, HelpersStepAsTheStatesNeedThem)
{
  enum class Op
  {
    TurnToSelected,
    ReturnToRest,
    IdleForced,
  };
  struct Case
  {
    const char* name;
    Op op;
    std::int32_t selected;
    std::int32_t start;
    std::vector<std::int32_t> sequence;
  };
  // q is 1/32 of a turn; a 1/8 turn of 0x20000000 is reached in four steps of q and then held.
  const std::int32_t q = 0x8000000;
  for(const auto& c : {
        // An off-grid target of q + 5 makes the angle alternate between q and 2q, while an
        // off-grid start with target 0 lands on 0 in one call. returnToRest with step 0x1000000
        // goes from 0x3000000 to 0x1000000 and then to 0. The forced idle spin adds 0x2000000 to
        // 0x7F000000, which wraps to -0x7F000000.
        Case{"towards +1/8 turn", Op::TurnToSelected, 0x20000000, 0, {q, 2 * q, 3 * q, 4 * q, 4 * q}},
        Case{"towards -1/8 turn", Op::TurnToSelected, -0x20000000, 0, {-q, -2 * q, -3 * q, -4 * q}},
        Case{"an off-grid target is never reached", Op::TurnToSelected, q + 5, 0, {q, 2 * q, q, 2 * q}},
        Case{"from off-grid snaps towards zero", Op::TurnToSelected, 0, q + 0x100, {0}},
        Case{"rest from 0x3000000", Op::ReturnToRest, 0, 0x3000000, {0x1000000, 0, 0}},
        Case{"rest from -0x1000000", Op::ReturnToRest, 0, -0x1000000, {0}},
        Case{"spin", Op::IdleForced, 0, 0x7F000000, {-0x7F000000}},
      })
  {
    MenuObject object;
    object.selectedRotationY = core::Angle{c.selected};
    object.rotationY = core::Angle{c.start};
    for(const auto expected : c.sequence)
    {
      switch(c.op)
      {
      case Op::TurnToSelected:
        object.turnToSelectedRotation();
        break;
      case Op::ReturnToRest:
        object.returnToRest(core::Angle{0x1000000});
        break;
      case Op::IdleForced:
      {
        // A fresh world holds no input, and the spin is forced anyway.
        menutest::TestWorld world;
        menu::idleRotate(world, object, true);
        break;
      }
      }
      EXPECT_EQ(object.rotationY.get(), expected) << c.name;
    }
  }
}

TEST(MenuObjectRotation, IdleSpinStopsOnlyWhileExactlyOneOfLeftAndRightIsHeld)
{
  using hid::Action;
  struct Case
  {
    std::vector<Action> held;
    bool force;
    std::int32_t expected;
  };
  // The same world is reused, so each case replaces the held actions on it.
  menutest::TestWorld world;
  for(const auto& c : {
        // Holding only left or only right stops the spin; holding both or neither lets it add
        // 0x2000000, and force spins even while one is held.
        Case{{}, false, 0x2000000},
        Case{{Action::MenuLeft}, false, 0},
        Case{{Action::MenuRight}, false, 0},
        Case{{Action::MenuLeft, Action::MenuRight}, false, 0x2000000},
        Case{{Action::MenuLeft}, true, 0x2000000},
      })
  {
    world.input.apply({c.held, {}});
    MenuObject object;
    menu::idleRotate(world, object, c.force);
    EXPECT_EQ(object.rotationY.get(), c.expected) << c.held.size() << " held, force " << c.force;
  }
}

TEST(MenuObjectMeshes, MaskFollowsTypeAndFrame)
{
  struct Case
  {
    QX1ItemId type;
    std::int32_t frame;
    std::uint32_t mask;
  };
  menutest::TestWorld world;
  for(const auto& c : {
        // meshesSelected is 5: the compass shows exactly that mask on frames 0 and 18 and all
        // meshes on frames 1 to 17. The passport mask changes at frames 15, 19, 23, 28 and 29.
        Case{QX1ItemId::PassportOpening, 0, 0x57},
        Case{QX1ItemId::PassportOpening, 14, 0x57},
        Case{QX1ItemId::PassportOpening, 15, 0x5F},
        Case{QX1ItemId::PassportOpening, 18, 0x5F},
        Case{QX1ItemId::PassportOpening, 19, 0x5B},
        Case{QX1ItemId::PassportOpening, 23, 0x7B},
        Case{QX1ItemId::PassportOpening, 28, 0x3B},
        Case{QX1ItemId::PassportOpening, 29, 0x13},
        Case{QX1ItemId::PassportOpening, 30, 0x13}, // above 29 keeps the mask of the frame before
        Case{QX1ItemId::Compass, 0, 5},
        Case{QX1ItemId::Compass, 1, menu::AllMeshes},
        Case{QX1ItemId::Compass, 17, menu::AllMeshes},
        Case{QX1ItemId::Compass, 18, 5},
        Case{QX1ItemId::Pistols, 3, menu::AllMeshes},
      })
  {
    MenuObject object;
    object.type = c.type;
    object.meshesSelected = 5;
    object.frameCount = 40;
    object.initModel(world, nullptr);
    // For frame 30, the mask of frame 29 is applied first, so the second update checks that frame
    // 30 keeps it; every other case runs both updates on the same frame.
    object.currentFrame = c.frame == 30 ? 29 : c.frame;
    object.updateMeshes();
    object.currentFrame = c.frame;
    // Cleared between the two updates, so only a mask applied by the second update would be
    // logged.
    world.modelLog.visibleMasks.clear();
    object.updateMeshes();
    EXPECT_EQ(object.meshesDrawn, c.mask) << static_cast<int>(c.type) << " frame " << c.frame;
    EXPECT_TRUE(world.modelLog.visibleMasks.empty()) << "an unchanged mask is not applied again";
  }
}

TEST(MenuObjectMeshes, NewMaskReachesTheModelAndMoreThan32PartsFail)
{
  menutest::TestWorld world;
  MenuObject object;
  object.type = QX1ItemId::PassportOpening;
  object.initModel(world, nullptr);
  world.modelLog.visibleMasks.clear();
  object.setMeshesDrawn(0x57);
  EXPECT_EQ(world.modelLog.visibleMasks, std::vector<std::uint32_t>{0x57});

  // A mask has 32 bits, so a model with 33 parts is rejected.
  world.partCount = 33;
  EXPECT_THROW(object.initModel(world, nullptr), std::out_of_range);
}

TEST(MenuRing, AnglePerItemWrapsForOneAndTwoObjects)
{
  struct Case
  {
    std::size_t count;
    std::uint32_t angle;
  };
  // Three objects give 0x55555580 rather than an exact third of a turn. The last object's angle is
  // that step times count - 1, wrapped to 32 bits. One object gives 0 and two give a half turn.
  for(const auto& c : {Case{1, 0}, Case{2, 0x80000000u}, Case{3, 0x55555580u}, Case{4, 0x40000000u}})
  {
    menu::MenuRing ring;
    ring.list.resize(c.count);
    EXPECT_EQ(static_cast<std::uint32_t>(ring.getAnglePerItem().get()), c.angle) << c.count;
    ring.currentObject = c.count - 1;
    EXPECT_EQ(static_cast<std::uint32_t>(ring.getCurrentObjectAngle().get()),
      static_cast<std::uint32_t>(c.angle * (c.count - 1)))
      << c.count;
  }
}
