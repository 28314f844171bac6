// The lightning emitter in a running kit level: charging and shooting, its targets, the hit on the player, the
// rooms swapped for a shot, deactivation and savegames.
#include "engine/animationids.h"
#include "engine/objectmanager.h"
#include "engine/objects/lightningemitter.h"
#include "engine/objects/veskobject.h"
#include "engine/skeletalmodelnode.h"
#include "engine/veskstateids.h"
#include "loader/file/item.h"
#include "loader/file/level/level.h"
#include "render/scene/node.h"
#include "worldtesting.h"

#include <gtest/gtest.h>

namespace worldtest
{
namespace
{
using engine::QX1ItemId;
using engine::objects::LightningEmitter;
using engine::objects::VeskObject;
using Vec = core::GenericVec<core::Length>;

// Runs a lightning emitter in a built level through whole game ticks and checks its cycle: it
// fires on the first triggered tick, shoots for 20 ticks with the rooms swapped, then waits a
// random pause before it fires again. The fixture builds the level with real objects and keeps
// pointers to the player and to the emitter (object 1). It then hangs the emitter 1024 above the
// floor. hangAt and standBeside move those objects, so they can only be called after start. Later
// tests cover the hit on the player, bolts that end on poles, deactivation and a savegame round
// trip.
Vec v(int32_t x, int32_t y, int32_t z)
{
  return {core::Length{x}, core::Length{y}, core::Length{z}};
}

// all five activation bits: active from the start
constexpr uint16_t Triggered = 0x3E00;

// A room of 8 x 8 sectors with the player at sector (1, 1) and an emitter at (5, 5) of one bone (no poles) or of
// three (two poles).
LevelBuilder lightningLevel(std::size_t bones)
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 8, 8);
  (void)b.addBox(room, 1, 1, 6, 6);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  addStandingPlayerModel(b);
  b.addSimpleModel(static_cast<uint32_t>(QX1ItemId::LightningEmitter), bones);
  // The player is the first item, so the emitter added next becomes object 1, which start looks
  // up.
  b.addItem(0, room, 1, 1);
  b.addItem(static_cast<uint16_t>(QX1ItemId::LightningEmitter), room, 5, 5, 0, Triggered);
  return b;
}

// The pointers belong to the world that start builds and are valid only while that world lives.
class LightningEmitterTest : public WorldTest
{
protected:
  void start(std::size_t bones)
  {
    // The casts below need the real object types, because a dynamic_cast to a reference throws
    // std::bad_cast on any other type.
    standIn->factory.realObjects = true;
    auto& w = build(lightningLevel(bones));
    vesk = &dynamic_cast<VeskObject&>(*w.getPlayerObject());
    emitter = &dynamic_cast<LightningEmitter&>(*w.getObjectManager().getObject(1));
    // This is the default height: with the floor at y 0, a bolt straight down ends 1024 below the
    // emitter, as the first test expects.
    hangAt(core::Length{-1024});
  }

  // The emitter at the height above the floor, and the player standing on the floor beside it.
  void hangAt(core::Length height)
  {
    emitter->m_state.location.position.y = height;
    // Snapping after the move makes the scene transform agree with the new position before the
    // next tick reads it.
    emitter->snapTransform();
  }
  void standBeside(core::Length dx)
  {
    // Takes the emitter's x and z, shifts x by dx and keeps the player's own y so it stays on its
    // floor. With hangAt(-100) and dx 512, the bolt end becomes (512, 100, 0) relative to the
    // emitter.
    auto position = emitter->m_state.location.position;
    position.x += dx;
    position.y = vesk->m_state.location.position.y;
    vesk->m_state.location.position = position;
    vesk->snapTransform();
  }

  VeskObject* vesk = nullptr;
  LightningEmitter* emitter = nullptr;
};

TEST_F(LightningEmitterTest, ItShootsAtOnceForTwentyTicksThenPausesAndShootsAgain)
{
  start(1);
  EXPECT_EQ(emitter->getNode()->getName(), "#1 LightningEmitter");
  EXPECT_EQ(emitter->getPoleCount(), 0u);
  EXPECT_FALSE(emitter->isShooting());

  // One tick both starts the shot and sets the 20-tick timeout.
  world->gameTick(false);
  ASSERT_TRUE(emitter->isShooting()) << "the first triggered tick fires";
  EXPECT_EQ(emitter->getChargeTimeout(), core::Frame{20});
  EXPECT_TRUE(world->roomsAreSwapped());
  EXPECT_EQ(emitter->getMainBolt(), nullptr) << "the bolts show from the next tick";
  // the player is far away: straight down to the floor
  EXPECT_EQ(emitter->getMainBoltEnd(), v(0, 1024, 0));

  // Ticks 2 to 20 are the rest of the shot. The bolt points are in scene space, where y is
  // negated, so the floor 1024 below shows as -1024.
  for(int tick = 2; tick <= 20; ++tick)
  {
    world->gameTick(false);
    ASSERT_TRUE(emitter->isShooting()) << tick;
    const auto* bolt = emitter->getMainBolt();
    ASSERT_NE(bolt, nullptr) << tick;
    EXPECT_EQ(bolt->back(), glm::vec3(0.0f, -1024.0f, 0.0f));
    for(std::size_t i = 0; i < LightningEmitter::ChildBoltCount; ++i)
    {
      const auto* child = emitter->getChildBolt(i);
      ASSERT_NE(child, nullptr);
      // Each child bolt must start on one of the main bolt's points other than its last.
      EXPECT_NE(std::find(bolt->begin(), bolt->end() - 1, child->front()), bolt->end() - 1) << "leaves the main bolt";
      EXPECT_EQ(child->back().y, -1024.0f);
      // Child bolt ends spread at most 64 each way in x and z around the main end.
      EXPECT_LE(std::abs(child->back().x), 64.0f);
      EXPECT_LE(std::abs(child->back().z), 64.0f);
    }
    // every drawn frame blends the last two shapes into the bolts' buffers
    EXPECT_NO_THROW(emitter->applyInterpolatedTransform(0.5f));
  }

  // Tick 21 ends the shot and draws a pause that must lie in 35..79.
  world->gameTick(false);
  EXPECT_FALSE(emitter->isShooting()) << "a shot lasts 20 ticks";
  EXPECT_FALSE(world->roomsAreSwapped());
  const auto pause = emitter->getChargeTimeout();
  EXPECT_GE(pause, core::Frame{35});
  EXPECT_LE(pause, core::Frame{79});
  // pause - 1 idle ticks follow, and the next tick brings the timeout to its end and fires.
  for(auto tick = core::Frame{1}; tick < pause; tick += core::Frame{1})
  {
    world->gameTick(false);
    ASSERT_FALSE(emitter->isShooting());
    ASSERT_EQ(emitter->getMainBolt(), nullptr);
  }
  world->gameTick(false);
  EXPECT_TRUE(emitter->isShooting());
}

TEST_F(LightningEmitterTest, APlayerInReachIsHitOncePerShotAndThrownBackThroughIt)
{
  start(1);
  // the emitter 100 above the floor, the player 512 to its side
  hangAt(core::Length{-100});
  standBeside(core::Length{512});
  // The health before the shot; the hit must cost exactly 400.
  const auto health = vesk->m_state.health;
  world->gameTick(false);
  ASSERT_TRUE(emitter->isShooting());
  EXPECT_TRUE(emitter->hasHitVesk());
  EXPECT_EQ(vesk->m_state.health, health - core::Health{400});
  EXPECT_EQ(emitter->getMainBoltEnd(), v(512, 100, 0));

  // With the hit flag set, collide adds one hit frame (33 becomes 34) and a direction. A second
  // call in the same shot leaves the frame at 34.
  vesk->hitFrame = core::Frame{33};
  engine::CollisionInfo info;
  emitter->collide(info);
  EXPECT_TRUE(vesk->hitDirection.has_value());
  EXPECT_EQ(vesk->hitFrame, core::Frame{34});
  emitter->collide(info);
  EXPECT_EQ(vesk->hitFrame, core::Frame{34});

  // Five more ticks stay inside the 20-tick shot, so the hit flag keeps a second hit from landing.
  for(int tick = 0; tick < 5; ++tick)
    world->gameTick(false);
  EXPECT_EQ(vesk->m_state.health, health - core::Health{400}) << "once per shot";
}

TEST_F(LightningEmitterTest, WithPolesAMissGoesToAPoleNeverToTheEmitter)
{
  start(3);
  EXPECT_EQ(emitter->getPoleCount(), 2u);
  // Sphere 0 is the emitter's own bone, and spheres 1 and 2 are the two poles.
  const auto spheres = emitter->getSkeleton()->collectBoneSpheres();
  // Turns a sphere centre into scene space (y and z negated), applies its bone transform, turns
  // the result back and subtracts the emitter position. This gives an offset that can be compared
  // with getMainBoltEnd.
  const auto offsetOf = [this](const engine::SkeletalModelNode::Sphere& sphere)
  {
    const auto c = sphere.transform
                   * glm::vec4{sphere.center.x.get<float>(), -sphere.center.y.get<float>(),
                     -sphere.center.z.get<float>(), 1.0f};
    const auto& p = emitter->m_state.location.position;
    return Vec{core::Length{static_cast<int32_t>(c.x)} - p.x, -core::Length{static_cast<int32_t>(c.y)} - p.y,
      -core::Length{static_cast<int32_t>(c.z)} - p.z};
  };
  world->gameTick(false);
  ASSERT_TRUE(emitter->isShooting());
  const auto end = emitter->getMainBoltEnd();
  EXPECT_TRUE(end == offsetOf(spheres[1]) || end == offsetOf(spheres[2])) << end;
  EXPECT_NE(end, offsetOf(spheres[0]));
  // After a second tick the bolts exist, and the pole meshes must still be hidden.
  world->gameTick(false);
  for(std::size_t i = 1; i < 3; ++i)
    EXPECT_FALSE(emitter->getSkeleton()->getMeshPart(i).visible) << "poles are not drawn";
}

TEST_F(LightningEmitterTest, DeactivationEndsTheShotAndASavedShotLoadsBack)
{
  start(1);
  hangAt(core::Length{-100});
  standBeside(core::Length{512});
  // Three ticks put the emitter in the middle of a shot that has hit the player.
  for(int tick = 0; tick < 3; ++tick)
    world->gameTick(false);
  ASSERT_TRUE(emitter->isShooting());

  // an item active from the start is held by its inverted empty activation set
  emitter->m_state.activationState.inverted = false;
  // With the flag cleared, the empty set no longer holds the emitter, and this tick ends the shot.
  // It clears the hit flag, the bolts and the room swap, and resets the timeout to 1 so that the
  // next activation fires at once.
  world->gameTick(false);
  EXPECT_FALSE(emitter->isShooting());
  EXPECT_FALSE(emitter->hasHitVesk());
  EXPECT_EQ(emitter->getMainBolt(), nullptr);
  EXPECT_FALSE(world->roomsAreSwapped());
  EXPECT_EQ(emitter->m_state.triggerState, engine::objects::TriggerState::Inactive);
  EXPECT_EQ(emitter->getChargeTimeout(), core::Frame{1});

  // triggered again it fires at once; a shot in progress, saved
  emitter->m_state.activationState.activationSet.set();
  emitter->activate();
  world->gameTick(false);
  ASSERT_TRUE(emitter->isShooting());
  world->gameTick(false);
  // The save happens on the second tick of the new shot, so the bolt end and the hit flag are both
  // set when slot 2 is written.
  world->save(std::optional<std::size_t>{2});
  auto loadedPlayer = std::make_shared<engine::Player>();
  // This second World stands beside the fixture's own, so the saved emitter and the loaded one can
  // be compared side by side.
  auto loadedWorld = std::make_unique<engine::world::World>(*standIn, load(lightningLevel(1)), "Test", std::nullopt,
    false, engine::world::World::ItemTitles{}, loadedPlayer, std::make_shared<engine::Player>(), true, nullptr,
    "levels/test.phd");
  loadedWorld->load(std::optional<std::size_t>{2});
  const auto& loaded = dynamic_cast<LightningEmitter&>(*loadedWorld->getObjectManager().getObject(1));
  EXPECT_TRUE(loaded.isShooting());
  EXPECT_TRUE(loaded.hasHitVesk());
  EXPECT_EQ(loaded.getChargeTimeout(), emitter->getChargeTimeout());
  EXPECT_EQ(loaded.getMainBoltEnd(), emitter->getMainBoltEnd());
  EXPECT_NE(loaded.getMainBolt(), nullptr) << "a new shape after loading";
  loadedWorld.reset();
}
} // namespace
} // namespace worldtest
