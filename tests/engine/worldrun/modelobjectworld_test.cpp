// Model objects meeting the player in a running kit level: the push out of their box, the hit it may count as,
// the collide bodies of solid objects and traps, and shattering.
#include "engine/animationids.h"
#include "engine/collisioninfo.h"
#include "engine/objectmanager.h"
#include "engine/objects/modelobject.h"
#include "engine/objects/shatter.h"
#include "engine/particle.h"
#include "engine/skeletalmodelnode.h"
#include "engine/objects/veskobject.h"
#include "engine/veskstateids.h"
#include "loader/file/item.h"
#include "loader/file/level/level.h"
#include "support/logcapture.h"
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

// Types without an entry in the factory table: their items become plain model objects.
constexpr uint16_t BlockType = 1;
constexpr uint16_t TowerType = 2;

// A room of 8 x 8 sectors with the player standing at sector (2, 2), a block of three bones at (4, 4) whose box
// spans x -256 .. 256, y -512 .. 0 and z -128 .. 384, and a tower of 33 bones at (6, 6). The level also has a
// flying mutant's model of three bones.
LevelBuilder blockLevel()
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 8, 8);
  (void)b.addBox(room, 1, 1, 6, 6);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  addStandingPlayerModel(b);
  testsupport::testworld::AnimationSpec rest;
  rest.keyframes = {restKeyframe(3)};
  rest.keyframes[0].box = {-256, 256, -512, 0, -128, 384};
  b.addSimpleModel(BlockType, 3, {rest});
  b.addSimpleModel(static_cast<uint32_t>(engine::QX1ItemId::FlyingMutant), 3);
  b.addSimpleModel(TowerType, 33);
  b.addItem(0, room, 2, 2);
  b.addItem(BlockType, room, 4, 4);
  b.addItem(TowerType, room, 6, 6);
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
    tower = &dynamic_cast<engine::objects::ModelObject&>(*w.getObjectManager().getObject(2));
  }

  [[nodiscard]] std::size_t particleCount() const
  {
    return world->getParticles().size();
  }
  [[nodiscard]] std::vector<bool> visibleParts(const engine::objects::ModelObject& object) const
  {
    std::vector<bool> result;
    for(std::size_t i = 0; i < object.getSkeleton()->getBoneCount(); ++i)
      result.emplace_back(object.getSkeleton()->getMeshPart(i).visible);
    return result;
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
  engine::objects::ModelObject* tower = nullptr;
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
TEST_F(ModelObjectWorldTest, ShatteringLetsEachChosenVisiblePartFlyOnce)
{
  using engine::objects::shatterModel;
  const auto before = particleCount();
  EXPECT_FALSE(shatterModel(*block, {}, core::Length{100}));
  EXPECT_EQ(particleCount(), before);
  EXPECT_EQ(visibleParts(*block), (std::vector{true, true, true}));

  // bone 1 sits 128 above the block's origin; its piece starts there, in the block's room
  EXPECT_FALSE(shatterModel(*block, std::bitset<32>{0b010}, core::Length{100}));
  ASSERT_EQ(particleCount(), before + 1);
  EXPECT_EQ(visibleParts(*block), (std::vector{true, false, true}));
  const auto& piece = **std::prev(world->getParticles().end());
  EXPECT_EQ(piece.location.position, block->m_state.location.position + v(0, -128, 0));
  EXPECT_EQ(piece.location.room, block->m_state.location.room);
  EXPECT_EQ(piece.getParent().get(), block->m_state.location.room->node.get());

  EXPECT_TRUE(shatterModel(*block, std::bitset<32>{}.set(), core::Length{100}));
  EXPECT_EQ(particleCount(), before + 3) << "one piece per bone";
  EXPECT_EQ(visibleParts(*block), (std::vector{false, false, false}));
  EXPECT_TRUE(shatterModel(*block, std::bitset<32>{}.set(), core::Length{100}));
  EXPECT_EQ(particleCount(), before + 3) << "hidden parts do not fly again";
}

TEST_F(ModelObjectWorldTest, WalkingMutantsShatterAsTheFlyingMutantsModel)
{
  using engine::objects::shatterModel;
  block->m_state.type = core::TypeId{static_cast<uint16_t>(engine::QX1ItemId::WalkingMutant2)};
  EXPECT_TRUE(shatterModel(*block, std::bitset<32>{}.set(), core::Length{0}));
  block->m_state.type = core::TypeId{static_cast<uint16_t>(engine::QX1ItemId::CentaurMutant)};
  EXPECT_THROW((void)shatterModel(*block, {}, core::Length{0}), gsl_lite::fail_fast) << "a type without a model";
}

TEST_F(ModelObjectWorldTest, BonesPastTheThirtySecondAreLeftOutWithAWarning)
{
  testsupport::LogCapture log;
  const auto before = particleCount();
  EXPECT_FALSE(engine::objects::shatterModel(*tower, std::bitset<32>{}.set(), core::Length{0}));
  EXPECT_EQ(particleCount(), before + 32);
  auto visible = std::vector<bool>(33, false);
  visible[32] = true;
  EXPECT_EQ(visibleParts(*tower), visible);
  EXPECT_EQ(log.messages(boost::log::trivial::warning).size(), 1);

  // only the top bone touches the player: no touch bit, one warning
  log.clear();
  placeVesk(v(0, 0, 0));
  vesk->m_state.location.position = tower->m_state.location.position + v(0, -32 * 128, 0);
  vesk->snapTransform();
  tower->snapTransform();
  EXPECT_FALSE(tower->collideBoneSpheres(*vesk));
  EXPECT_EQ(log.messages(boost::log::trivial::warning).size(), 1);
}
} // namespace
} // namespace worldtest
