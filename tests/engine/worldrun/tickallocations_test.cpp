// A running world's tick allocates nothing once it is warmed up: objects that are made allocate, ticking the ones
// that exist does not (enemies thinking and moving, a trap swinging, particles flying, the player standing).
#include "creaturetesting.h"
#include "engine/particle.h"
#include "support/allocationcount.h"
#include "support/testworld/scriptedrandom.h"
#include "traptesting.h"

#include <gtest/gtest.h>

namespace worldtest
{
namespace
{
TEST_F(CreatureTest, ATickOfHuntingWolvesASwingingBladeAndFlyingBloodAllocatesNothingAfterWarmUp)
{
  LevelBuilder b;
  const auto room = addTwoBoxRoom(b);
  addStandingPlayerModel(b);
  b.addModel(wolfModel(b));
  addStateModel(b, QX1ItemId::SwingingBlade, {0, 2});
  // blood plays its sprites once and then ends: long enough to fly through the ticks measured
  b.addSpriteSequence(itemType(QX1ItemId::Blood), 16);
  b.addItem(0, room, 2, 2);
  const auto firstWolf = b.addItem(WolfType, room, 9, 9, 0, ActiveFromStart);
  const auto secondWolf = b.addItem(WolfType, room, 10, 3, 0, ActiveFromStart);
  const auto blade = b.addItem(itemType(QX1ItemId::SwingingBlade), room, 5, 9, 0, ActiveFromStart);
  auto& w = build(b);
  const testsupport::testworld::ScriptedRandom random{true};
  const auto& objects = w.getObjectManager();

  // the wolves wake and set off, the blade starts swinging, and every buffer the tick reuses grows
  for(int tick = 0; tick < 20; ++tick)
    w.gameTick(false);
  auto& vesk = veskOf(w);
  for(int i = 0; i < 4; ++i)
    engine::spawnParticle(w, engine::createBloodSplat(w, vesk.m_state.location, core::Length{20}, core::Angle{0}), false);
  w.gameTick(false);
  const auto wolfPosition = objects.getObject(static_cast<uint16_t>(firstWolf))->m_state.location.position;

  const auto allocations = testsupport::allocationCount();
  for(int tick = 0; tick < 3; ++tick)
    w.gameTick(false);
  EXPECT_EQ(testsupport::allocationCount(), allocations);

  // what was measured: moving wolves, a swinging blade and blood in the air, and no one hurt
  EXPECT_NE(objects.getObject(static_cast<uint16_t>(firstWolf))->m_state.location.position, wolfPosition);
  EXPECT_TRUE(objects.getObject(static_cast<uint16_t>(secondWolf))->isActive);
  EXPECT_EQ(objects.getObject(static_cast<uint16_t>(blade))->m_state.currentAnimState.get(), 2);
  EXPECT_FALSE(objects.getParticles().empty());
  EXPECT_EQ(vesk.m_state.health, core::Health{1000});
}
} // namespace
} // namespace worldtest
