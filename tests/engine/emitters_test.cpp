// The invisible level objects that feed the world particles: the flame emitter and the lava emitter.
#include "engine/flameparticles.h"
#include "engine/objects/flameemitter.h"
#include "engine/skeletalmodelnode.h"
#include "particletesting.h"
#include "skeletaltesting.h"
#include "support/allocationcount.h"
#include "support/testworld/objectworld.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace particletest
{
namespace
{
// An empty light list, so objects can be built and updated without any lights.
class NoDynamicLights final : public engine::DynamicLightsSource
{
public:
  [[nodiscard]] Lights getPlayerDynamicLights() const override
  {
    return {};
  }
};

// An object world of one dry room whose objects make their particles in the stand-in world.
class Emitters : public ParticleTest
{
protected:
  // If the base setup skipped or failed, objects stays null and no test body should touch it.
  void SetUp() override
  {
    ParticleTest::SetUp();
    if(IsSkipped() || HasFatalFailure())
      return;
    loader::file::Room room;
    room.sectorCountX = 8;
    room.sectorCountZ = 8;
    loader::file::Sector sector;
    sector.floorHeight = core::Length{0};
    sector.ceilingHeight = core::Length{-4096};
    // 8 x 8 = 64 sectors, each with its floor at 0 and its ceiling at -4096.
    room.sectors.assign(64, sector);
    objects = std::make_unique<testsupport::testworld::ObjectTestWorld>(std::vector{room});
    objects->skeletalModelWorld = &skeletal;
    objects->dynamicLightsSource = &noLights;
    objects->particleWorld = world.get();
  }

  void TearDown() override
  {
    objects.reset();
    ParticleTest::TearDown();
  }

  [[nodiscard]] loader::file::Item item(QX1ItemId type) const
  {
    loader::file::Item result;
    result.type = core::TypeId{static_cast<uint16_t>(type)};
    // The middle of sector (2, 2): 2 * 1024 + 512 on both axes.
    result.position = vec(2560, 0, 2560);
    return result;
  }

  skeletaltest::TestWorld skeletal;
  NoDynamicLights noLights;
  std::unique_ptr<testsupport::testworld::ObjectTestWorld> objects;
};

TEST_F(Emitters, LavaEmitterThrowsOneDropWithASoundEveryTick)
{
  engine::objects::LavaParticleEmitter emitter{
    "lava", objects.get(), &objects->rooms[0], item(QX1ItemId::LavaParticleEmitter), &skeletal.model};
  testsupport::testworld::ScriptedRandom random;
  const std::vector<int32_t> upward{164, 0, 80};
  for(const auto speed : upward)
  {
    // heading, drift 0, upward speed
    random.queue({0})
      .queueBounded(core::Length{32}, core::Length{0})
      .queueBounded(core::Length{165}, core::Length{speed});
    // Each update throws exactly one drop with that tick's three draws and plays ChoppyWater once.
    emitter.update();
  }

  ASSERT_EQ(world->particles.size(), upward.size());
  std::size_t i = 0;
  for(const auto& particle : world->particles)
  {
    EXPECT_EQ(particle->type, QX1ItemId::LavaParticles);
    EXPECT_EQ(particle->location.position, vec(2560, 0, 2560));
    // The emitter's drops keep the LavaParticle rule that fall speed is the negated upward draw.
    EXPECT_EQ(particle->fallSpeed, core::Length{-upward[i]});
    EXPECT_EQ(particle->getParent(), objects->rooms[0].node);
    ++i;
  }
  EXPECT_EQ(objects->soundEffects, std::vector<QX1SoundEffect>(upward.size(), QX1SoundEffect::ChoppyWater));
}

// Building a lava emitter makes no drop: each would allocate (its node, its frames, its place among the sound
// engine's emitters), and the emitter itself allocates fewer times than it would make drops.
TEST_F(Emitters, BuildingALavaEmitterMakesNoDrop)
{
  const auto before = testsupport::allocationCount();
  const engine::objects::LavaParticleEmitter lava{
    "lava", objects.get(), &objects->rooms[0], item(QX1ItemId::LavaParticleEmitter), &skeletal.model};
  // A drop made per tick of the longest flight would cost at least that many allocations, so
  // staying under that count means the constructor made no drop.
  EXPECT_LT(testsupport::allocationCount() - before, std::size_t{engine::LavaParticle::LongestFlightTicks});
}

TEST_F(Emitters, LavaEmitterThrowsASpentDropAgainAsANewOne)
{
  engine::objects::LavaParticleEmitter emitter{
    "lava", objects.get(), &objects->rooms[0], item(QX1ItemId::LavaParticleEmitter), &skeletal.model};
  testsupport::testworld::ScriptedRandom random;
  const auto queueDrop = [&random](int32_t heading, int32_t drift, int32_t upward)
  {
    random.queue({heading})
      .queueBounded(core::Length{32}, core::Length{drift})
      .queueBounded(core::Length{165}, core::Length{upward});
  };
  queueDrop(100, 20, 30);
  emitter.update();
  ASSERT_EQ(world->particles.size(), 1u);
  // A shared owner of the drop, kept so the drop outlives its erasure below.
  auto first = world->particles.begin()->get();
  // a life's traces: moved, turned, lit, shaded, scaled, a frame on
  first->location.position = vec(100, -700, 300);
  first->nextPosition = vec(1, 2, 3);
  first->nextRotation = first->rotation;
  first->counter = 4;
  first->scale = 2.0f;
  first->shade = int16_t{5};
  first->lighting.ambient = core::Brightness{0.5f};
  first->nextFrame();
  first->setLocalMatrix(glm::mat4{3.0f});
  // gone from the world particles
  world->particles.erase(first);
  ASSERT_TRUE(world->particles.empty());
  ASSERT_EQ(first->getParent(), nullptr);
  // only the emitter holds it now
  const auto* const spent = first.get();
  first.reset();

  // the drops made with the first throw come first, each landing at once
  for(int i = 1; i < engine::LavaParticle::LongestFlightTicks; ++i)
  {
    queueDrop(0, 0, 10);
    emitter.update();
    ASSERT_EQ(world->particles.size(), 1u);
    const auto landed = world->particles.begin()->get();
    EXPECT_NE(landed.get(), spent);
    world->particles.erase(landed);
  }

  // then the spent one, thrown as a new drop would be
  queueDrop(7, 5, 100);
  emitter.update();
  ASSERT_EQ(world->particles.size(), 1u);
  const auto again = world->particles.begin()->get();
  EXPECT_EQ(again.get(), spent);
  queueDrop(7, 5, 100);
  // The fresh drop is built from the same three queued draws. remaining() == 0 checks that it took
  // exactly those, so each field comparison below is like for like.
  const engine::LavaParticle fresh{emitter.m_state.location, *world};
  EXPECT_EQ(random.remaining(), 0u);
  EXPECT_EQ(again->location.position, fresh.location.position);
  EXPECT_EQ(again->location.room, fresh.location.room);
  EXPECT_EQ(again->rotation, fresh.rotation);
  EXPECT_EQ(again->speed, fresh.speed);
  EXPECT_EQ(again->fallSpeed, fresh.fallSpeed);
  EXPECT_EQ(again->nextPosition, fresh.nextPosition);
  EXPECT_EQ(again->nextRotation, fresh.nextRotation);
  EXPECT_EQ(again->frame, fresh.frame);
  EXPECT_EQ(again->counter, fresh.counter);
  EXPECT_EQ(again->scale, fresh.scale);
  EXPECT_EQ(again->shade, fresh.shade);
  EXPECT_EQ(again->lighting.ambient, fresh.lighting.ambient);
  // The lighting buffer is compared by identity, so a reused drop must share the same buffer
  // object as a new one.
  EXPECT_EQ(again->lighting.buffer.get(), fresh.lighting.buffer.get());
  EXPECT_EQ(again->getLocalMatrix(), fresh.getLocalMatrix());
  EXPECT_EQ(again->getRenderable(), fresh.getRenderable());
  EXPECT_TRUE(again->isVisible());
  EXPECT_EQ(again->getParent(), objects->rooms[0].node);

  // while the drop flies, the next one is new
  queueDrop(0, 0, 10);
  emitter.update();
  ASSERT_EQ(world->particles.size(), 2u);
  EXPECT_NE(std::next(world->particles.begin())->get().get(), spent);
}

TEST_F(Emitters, FlameEmitterLightsOneFlameWhileTriggeredAndPutsItOut)
{
  engine::objects::FlameEmitter emitter{
    "flame", objects.get(), &objects->rooms[0], item(QX1ItemId::FlameEmitter), &skeletal.model};
  // While it is not triggered, the emitter lights nothing.
  emitter.update();
  EXPECT_TRUE(world->particles.empty());

  emitter.m_state.activationState.activationSet.set();
  emitter.update();
  // A second triggered update adds no second flame.
  emitter.update();
  ASSERT_EQ(world->particles.size(), 1u);
  const auto flame = world->particles.begin()->get();
  EXPECT_EQ(flame->type, QX1ItemId::Flame);
  EXPECT_EQ(flame->location.position, vec(2560, 0, 2560));
  EXPECT_EQ(flame->getParent(), objects->rooms[0].node);

  emitter.m_state.activationState.activationSet.reset();
  // Losing the trigger removes the flame, detaches it from the room node and stops its Burning
  // sound.
  emitter.update();
  EXPECT_TRUE(world->particles.empty());
  EXPECT_EQ(flame->getParent(), nullptr);
  ASSERT_EQ(world->stopped.size(), 1u);
  EXPECT_EQ(world->stopped[0].id, QX1SoundEffect::Burning);
  EXPECT_EQ(world->stopped[0].emitter, flame.get());
  emitter.update();
  EXPECT_TRUE(world->particles.empty());

  // a later trigger lights it again
  emitter.m_state.activationState.activationSet.set();
  emitter.update();
  EXPECT_EQ(world->particles.size(), 1u);
}
} // namespace
} // namespace particletest
