// Model objects meeting the player in a running kit level: the push out of their box, the hit it may count as,
// and the collide bodies of solid objects and traps.
#include "engine/animationids.h"
#include "engine/collisioninfo.h"
#include "engine/objectmanager.h"
#include "engine/objects/modelobject.h"
#include "engine/objects/veskobject.h"
#include "engine/veskstateids.h"
#include "loader/file/item.h"
#include "loader/file/level/level.h"
#include "worldtesting.h"

#include <gtest/gtest.h>

namespace worldtest
{
namespace
{
using engine::CollisionInfo;
using engine::objects::TriggerState;
using Vec = core::GenericVec<core::Length>;

Vec v(int32_t x, int32_t y, int32_t z)
{
  return {core::Length{x}, core::Length{y}, core::Length{z}};
}

// A type without an entry in the factory table: its items become plain model objects.
constexpr uint16_t BlockType = 1;

// A room of 8 x 8 sectors with the player standing at sector (2, 2) and a block at (4, 4) whose box spans x -256 ..
// 256, y -512 .. 0 and z -128 .. 384.
LevelBuilder blockLevel()
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 8, 8);
  (void)b.addBox(room, 1, 1, 6, 6);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  const std::vector<uint16_t> states(static_cast<std::size_t>(engine::AnimationId::STAY_SOLID) + 1,
    static_cast<uint16_t>(engine::VeskStateId::Stop));
  b.addSimpleModel(0, 1, permissiveAnimations(states, 1, 4));
  testsupport::testworld::AnimationSpec rest;
  rest.keyframes = {restKeyframe(1)};
  rest.keyframes[0].box = {-256, 256, -512, 0, -128, 384};
  b.addSimpleModel(BlockType, 1, {rest});
  b.addItem(0, room, 2, 2);
  b.addItem(BlockType, room, 4, 4);
  return b;
}

class ModelObjectWorldTest : public WorldTest
{
protected:
  void SetUp() override
  {
    WorldTest::SetUp();
    if(IsSkipped())
      return;
    standIn->factory.realObjects = true;
    auto& w = build(blockLevel());
    vesk = &dynamic_cast<engine::objects::VeskObject&>(*w.getPlayerObject());
    block = &dynamic_cast<engine::objects::ModelObject&>(*w.getObjectManager().getObject(1));
  }

  // The player at the offset from the block, facing along the heading, with a fresh collision record.
  CollisionInfo placeVesk(const Vec& offset, core::Angle heading = core::Angle{0})
  {
    vesk->m_state.location.position = block->m_state.location.position + offset;
    vesk->m_state.rotation.y = heading;
    vesk->snapTransform();
    block->snapTransform();
    CollisionInfo info;
    info.collisionRadius = core::Length{100};
    info.initialPosition = vesk->m_state.location.position;
    return info;
  }

  [[nodiscard]] Vec offset() const
  {
    return vesk->m_state.location.position - block->m_state.location.position;
  }

  engine::objects::VeskObject* vesk = nullptr;
  engine::objects::ModelObject* block = nullptr;
};

TEST_F(ModelObjectWorldTest, ThePlayerLeavesTheBoxThroughTheNearestFace)
{
  constexpr core::Angle Quarter{0x40000000};
  const struct
  {
    Vec from;
    core::Angle blockHeading;
    bool widen;
    Vec to;
  } cases[] = {
    {v(0, 0, -100), core::Angle{0}, false, v(0, 0, -128)},
    {v(0, 0, -100), core::Angle{0}, true, v(0, 0, -228)},
    // equally far from all four faces: through min x
    {v(0, 0, 128), core::Angle{0}, false, v(-256, 0, 128)},
    {v(-100, 0, 0), core::Angle{0}, false, v(-100, 0, -128)},
    // the block turned to face +x: its min z face lies on the -x side
    {v(-100, 0, 0), Quarter, false, v(-128, 0, 0)},
    // on a face or outside: not inside, left alone
    {v(256, 0, 0), core::Angle{0}, false, v(256, 0, 0)},
    {v(300, 0, 0), core::Angle{0}, false, v(300, 0, 0)},
  };
  for(const auto& c : cases)
  {
    block->m_state.rotation.y = c.blockHeading;
    auto info = placeVesk(c.from);
    block->pushVeskOut(info, false, c.widen);
    EXPECT_EQ(offset(), c.to) << c.from << " widened " << c.widen;
    EXPECT_EQ(info.initialPosition, vesk->m_state.location.position) << c.from;
    EXPECT_FALSE(vesk->hitDirection.has_value());
    EXPECT_EQ(vesk->hitFrame, core::Frame{0});
  }
}

TEST_F(ModelObjectWorldTest, APushIntoAWallIsUndoneAcrossTheFloor)
{
  // the block at sector (1, 4): widened by 300 its min x face lies in the wall at x 0 .. 1024
  block->m_state.location.position.x = core::Length{1536};
  auto info = placeVesk(v(-200, 0, 0));
  info.collisionRadius = core::Length{300};
  const auto start = vesk->m_state.location.position;
  block->pushVeskOut(info, false, true);
  EXPECT_NE(info.collisionType, CollisionInfo::CollisionType::None);
  EXPECT_EQ(vesk->m_state.location.position, start);
  EXPECT_EQ(info.initialPosition, start);
}

TEST_F(ModelObjectWorldTest, APushCountsAsAHitFromTheSideThePlayerWasPushedFrom)
{
  constexpr core::Angle Quarter{0x40000000};
  // pushed out through the block's -z face: facing +z the blow comes from ahead, facing +x from the left
  auto info = placeVesk(v(0, 0, -100));
  block->pushVeskOut(info, true, false);
  EXPECT_EQ(vesk->hitDirection, core::Axis::PosZ);
  EXPECT_EQ(vesk->hitFrame, core::Frame{1});

  info = placeVesk(v(0, 0, -100), Quarter);
  block->pushVeskOut(info, true, false);
  EXPECT_EQ(vesk->hitDirection, core::Axis::PosX);
  EXPECT_EQ(vesk->hitFrame, core::Frame{2});

  vesk->hitFrame = core::Frame{34};
  info = placeVesk(v(0, 0, -100));
  block->pushVeskOut(info, true, false);
  EXPECT_EQ(vesk->hitFrame, core::Frame{34}) << "saturates";
}

TEST_F(ModelObjectWorldTest, SolidObjectsPushWhenTouchedAndTrapsByTheirTriggerState)
{
  const struct
  {
    TriggerState state;
    bool touched;
    bool pushed;
  } cases[] = {
    {TriggerState::Inactive, true, true},
    {TriggerState::Deactivated, true, true},
    {TriggerState::Active, true, false},
    {TriggerState::Invisible, false, false},
  };
  for(const auto& c : cases)
  {
    block->m_state.triggerState = c.state;
    block->m_state.touchBits.reset();
    auto info = placeVesk(v(0, 0, -100));
    info.addPolicy(CollisionInfo::PolicyFlags::EnableObjectPush);
    block->trapCollideWithVesk(info);
    EXPECT_EQ(block->m_state.touchBits.any(), c.touched) << static_cast<int>(c.state);
    EXPECT_EQ(offset(), c.pushed ? v(0, 0, -228) : v(0, 0, -100)) << static_cast<int>(c.state);
  }

  // touching without the record's permission, or without asking for the push: no push
  block->m_state.triggerState = TriggerState::Inactive;
  auto info = placeVesk(v(0, 0, -100));
  block->collideWithVesk(info, true);
  EXPECT_TRUE(block->m_state.touchBits.any());
  EXPECT_EQ(offset(), v(0, 0, -100));
  info.addPolicy(CollisionInfo::PolicyFlags::EnableObjectPush);
  block->collideWithVesk(info, false);
  EXPECT_EQ(offset(), v(0, 0, -100));

  // out of the widened box: not even the bones are tested
  block->m_state.touchBits.reset();
  info = placeVesk(v(0, 0, -400));
  info.addPolicy(CollisionInfo::PolicyFlags::EnableObjectPush);
  block->collideWithVesk(info, true);
  EXPECT_FALSE(block->m_state.touchBits.any());
  EXPECT_EQ(offset(), v(0, 0, -400));
}
} // namespace
} // namespace worldtest
