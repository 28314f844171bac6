// Particles in a kit level: the collection's pass (order, removal, particles added during the pass), frames
// from models and sprites, the missing-sprite warning, the interpolated transform, the emitter position, the
// lifetimes of the sprite kinds and the reuse of spent ones (and whose sounds a reused one's are), bubbles and water,
// and instanced drawing per sprite frame.
#include "audio/bufferhandle.h"
#include "audio/voice.h"
#include "engine/instancedparticles.h"
#include "engine/particle.h"
#include "engine/spriteparticles.h"
#include "particletesting.h"
#include "render/scene/rendercontext.h"
#include "support/allocationcount.h"
#include "support/logcapture.h"
#include "zemgl/gl/glcalls.h"

#include <functional>
#include <glad/gl.h>
#include <numeric>
#include <string>

namespace particletest
{
namespace
{
using render::material::SpriteMaterialMode;

// A particle whose update is the test's: it counts its updates and returns what step says.
class ScriptedParticle final : public engine::Particle
{
public:
  ScriptedParticle(StandInWorld& world,
    std::vector<std::string>& log,
    std::string tag,
    std::function<bool(ScriptedParticle&)> step,
    core::TypeId type = core::TypeId{QX1ItemId::Sparkles},
    bool detached = false)
      : Particle{"scripted", type, world.at(0, vec(1536, -512, 1536)), world, SpriteMaterialMode::Billboard, detached}
      , m_log{&log}
      , m_tag{std::move(tag)}
      , m_step{std::move(step)}
  {
  }

  bool update(engine::ParticleWorld&) override
  {
    m_log->emplace_back(m_tag);
    return m_step(*this);
  }

private:
  std::vector<std::string>* m_log;
  std::string m_tag;
  std::function<bool(ScriptedParticle&)> m_step;
};

using ParticleBase = ParticleTest;

TEST_F(ParticleBase, CollectionKeepsSurvivorsInOrderAndUpdatesNewcomersNextTick)
{
  std::vector<std::string> log;
  engine::ParticleCollection& collection = world->particles;
  const auto make = [&](const std::string& tag, std::function<bool(ScriptedParticle&)> step)
  { return gsl_lite::make_shared<ScriptedParticle>(*world, log, tag, std::move(step)); };

  const auto newcomer = make("new", [](ScriptedParticle&) { return true; });
  const auto a = make("a", [](ScriptedParticle&) { return true; });
  const auto b = make("b",
    [&](ScriptedParticle&)
    {
      collection.emplace_back(newcomer);
      return false;
    });
  const auto c = make("c", [](ScriptedParticle&) { return true; });
  for(const auto& p : {a, b, c})
  {
    render::scene::setParent(p, world->rooms[0].node);
    collection.emplace_back(p);
  }

  collection.update(*world);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
  std::vector<engine::Particle*> order;
  for(const auto& p : collection)
    order.emplace_back(p.get().get());
  // the newcomer was appended when b ran, before c survived
  EXPECT_EQ(order, (std::vector<engine::Particle*>{a.get().get(), newcomer.get().get(), c.get().get()}));
  EXPECT_EQ(b->getParent(), nullptr);

  log.clear();
  collection.update(*world);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "new", "c"}));
  EXPECT_EQ(newcomer->getParent(), world->rooms[0].node);

  // erase detaches also a particle the collection does not hold, and ignores null
  render::scene::setParent(b, world->rooms[0].node);
  collection.erase(b.get());
  collection.erase(nullptr);
  EXPECT_EQ(collection.size(), 3u);
  EXPECT_EQ(b->getParent(), nullptr);
  collection.erase(a.get());
  EXPECT_EQ(collection.size(), 2u);
  EXPECT_EQ(a->getParent(), nullptr);
}

TEST_F(ParticleBase, SurvivorsFollowTheirRoomUnlessDetached)
{
  std::vector<std::string> log;
  const auto moveToWater = [this](ScriptedParticle& p)
  {
    p.location.position = vec(1536, -512, WaterZ + 4096);
    p.updateTransforms();
    return true;
  };
  const auto attached = gsl_lite::make_shared<ScriptedParticle>(*world, log, "a", moveToWater);
  const auto detached = gsl_lite::make_shared<ScriptedParticle>(
    *world, log, "d", moveToWater, core::TypeId{QX1ItemId::Sparkles}, true);
  world->particles.emplace_back(attached);
  world->particles.emplace_back(detached);
  world->particles.update(*world);
  EXPECT_EQ(attached->location.room, &world->rooms[1]);
  EXPECT_EQ(attached->getParent(), world->rooms[1].node);
  EXPECT_EQ(detached->getParent(), nullptr);

  // all removed: the collection is empty and no node keeps a parent
  std::vector<std::string> log2;
  engine::ParticleCollection collection;
  const auto dying = gsl_lite::make_shared<ScriptedParticle>(*world, log2, "x", [](ScriptedParticle&) { return false; });
  render::scene::setParent(dying, world->rooms[0].node);
  collection.emplace_back(dying);
  collection.update(*world);
  EXPECT_TRUE(collection.empty());
  EXPECT_EQ(dying->getParent(), nullptr);
}

TEST_F(ParticleBase, FramesComeFromTheModelsBonesOrTheSprites)
{
  std::vector<std::string> log;
  const auto always = [](ScriptedParticle&) { return true; };
  ScriptedParticle model{*world, log, "m", always, core::TypeId{ModelType}};
  ASSERT_EQ(model.renderables.size(), 3u);
  std::vector<const render::scene::Mesh*> meshes;
  for(const auto& [buffer, mesh] : model.renderables)
  {
    EXPECT_EQ(buffer, nullptr);
    meshes.emplace_back(mesh.get().get());
  }
  EXPECT_EQ(model.getRenderable().get(), meshes[0]);
  for(const std::size_t expected : {1u, 2u, 0u})
  {
    model.nextFrame();
    EXPECT_EQ(model.getRenderable().get(), meshes[expected]);
  }
  EXPECT_EQ(model.frame, -3);
  // round and round without allocating
  const auto allocations = testsupport::allocationCount();
  for(int step = 0; step < 300; ++step)
    model.nextFrame();
  EXPECT_EQ(testsupport::allocationCount(), allocations);
  EXPECT_EQ(model.getRenderable().get(), meshes[0]);
  ASSERT_TRUE(model.getCurrentRenderable().has_value());
  EXPECT_EQ(model.getCurrentRenderable()->second.get().get(), meshes[0]);

  ScriptedParticle sprites{*world, log, "s", always, core::TypeId{QX1ItemId::Blood}};
  ASSERT_EQ(sprites.renderables.size(), 4u);
  const auto& sequence = geometry->findSpriteSequenceForType(core::TypeId{QX1ItemId::Blood});
  EXPECT_EQ(sprites.renderables.front().second.get(), sequence->sprites[0].billboardMesh);

  testsupport::LogCapture capture;
  ScriptedParticle missing{*world, log, "x", always, core::TypeId{QX1ItemId::Bear}};
  EXPECT_EQ(capture.messages(boost::log::trivial::warning),
    std::vector<std::string>{"Missing sprite/model referenced by particle: Bear"});
  // once per world and type: more of the same type say nothing, another type is told once
  capture.clear();
  for(int i = 0; i < 3; ++i)
    ScriptedParticle again{*world, log, "x", always, core::TypeId{QX1ItemId::Bear}};
  ScriptedParticle other{*world, log, "y", always, core::TypeId{QX1ItemId::LionMale}};
  ScriptedParticle otherAgain{*world, log, "y", always, core::TypeId{QX1ItemId::LionMale}};
  EXPECT_EQ(capture.messages(boost::log::trivial::warning),
    std::vector<std::string>{"Missing sprite/model referenced by particle: LionMale"});
  EXPECT_FALSE(missing.getCurrentRenderable().has_value());
  EXPECT_EQ(missing.getRenderable(), nullptr);
  missing.nextFrame();
  EXPECT_EQ(missing.frame, -1);
}

TEST_F(ParticleBase, TransformInterpolatesAlongTheMovementAndEmitterUsesRenderSpace)
{
  std::vector<std::string> log;
  ScriptedParticle p{*world, log, "p", [](ScriptedParticle&) { return true; }};
  p.location.position = vec(1024, -512, 2048);
  EXPECT_EQ(p.getPosition(), (glm::vec3{1024.0f, 512.0f, -2048.0f}));

  p.speed = core::Length{100};
  p.updateTransforms();
  EXPECT_EQ(p.nextPosition, vec(1024, -512, 2148));
  // room 0 sits at the origin, so the local matrix holds the render-space position
  EXPECT_EQ(p.getLocalMatrix()[3], (glm::vec4{1024.0f, 512.0f, -2048.0f, 1.0f}));
  p.applyTransform(0.5f);
  EXPECT_EQ(p.getLocalMatrix()[3], (glm::vec4{1024.0f, 512.0f, -2098.0f, 1.0f}));

  // a detached particle in the water room keeps absolute coordinates; an attached one is relative to its room
  p.location = world->at(1, vec(1024, -512, WaterZ + 4096));
  p.speed = core::Length{0};
  p.scale = 2.0f;
  p.updateTransforms();
  EXPECT_EQ(p.getLocalMatrix()[3], (glm::vec4{1024.0f, 512.0f, -4096.0f, 1.0f}));
  EXPECT_EQ(p.getLocalMatrix()[0], (glm::vec4{2.0f, 0.0f, 0.0f, 0.0f}));
  p.detached = true;
  p.applyTransform(0.0f);
  EXPECT_EQ(p.getLocalMatrix()[3], (glm::vec4{1024.0f, 512.0f, -(WaterZ + 4096.0f), 1.0f}));
}

// Kinds made at a point of the dry room, by the update that ends them.
TEST_F(ParticleBase, SpriteKindsLiveTheirTicks)
{
  testsupport::testworld::ScriptedRandom random{true};
  const auto here = world->at(0, vec(1536, -1024, 1536));
  struct Case
  {
    const char* name;
    std::function<std::shared_ptr<engine::Particle>()> make;
    int removedAt;
    // made through the world's keep: once spent, the next one is the same particle, restarted
    bool reused = false;
    // the random draws of making one: a ricochet starts on one of its first three sprites
    int draws = 0;
  };
  const std::vector<Case> cases{
    {"blood, 4 sprites x 4", [&] { return engine::createBloodSplat(*world, here, core::Length{0}, core::Angle{0}); },
      16, true},
    {"splash, 3 sprites", [&] { return std::make_shared<engine::SplashParticle>(here, *world, true); }, 3},
    {"sparkles, 3 sprites", [&] { return std::make_shared<engine::SparkleParticle>(here, *world); }, 3},
    {"muzzle flash", [&] { return engine::createMuzzleFlash(*world, here, core::Length{0}, core::Angle{0}); }, 3, true},
    {"explosion, 3 sprites x 2",
      [&] { return engine::makeExplosion(*world, here, core::Length{0}, core::QXRotation{}); }, 6, true},
    {"smoke, 2 sprites x 3", [&] { return std::make_shared<engine::SmokeParticle>(here, *world, core::QXRotation{}); },
      6},
    {"ricochet", [&] { return engine::makeRicochet(*world, here); }, 4, true, 1},
    {"ricochet, counter 6",
      [&]
      {
        auto r = std::make_shared<engine::RicochetParticle>(here, *world);
        r->counter = 6;
        return r;
      },
      6},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    auto particle = c.make();
    EXPECT_EQ(updatesUntilRemoved(*particle, *world), c.removedAt);
    if(!c.reused)
      continue;

    // while it is held, another is made; once it left the scene graph and nothing else holds it, it comes back
    // as new: the same ticks to live, from its first sprite
    const auto* const first = particle.get();
    const auto firstRenderable = particle->renderables.front().second.get();
    EXPECT_NE(c.make().get(), first);
    render::scene::setParent(gsl_lite::make_not_null(std::shared_ptr<render::scene::Node>{particle}), nullptr);
    particle.reset();
    for(int i = 0; i < c.draws; ++i)
      random.queue({0});
    particle = c.make();
    EXPECT_EQ(particle.get(), first);
    EXPECT_EQ(particle->frame, 0);
    EXPECT_EQ(particle->getRenderable(), firstRenderable);
    EXPECT_EQ(updatesUntilRemoved(*particle, *world), c.removedAt);
  }
}

// To the ear a particle that the world's keep restarts is a new one each time: the end of a life (its update
// returning false in the collection's pass) stops that life's sounds, and a new life stops none that an earlier one
// left playing (one that left the collection by erase, not by its end), which plays out where it was.
TEST_F(ParticleBase, ARestartedParticleHasTheSoundsOfItsOwnLife)
{
  const std::vector<int16_t> samples(800, 100);
  const auto buffer = std::make_shared<audio::BufferHandle>();
  buffer->fill(samples.data(), samples.size(), 1, 8000);
  // looping: only a stop ends it
  const auto play = [&](engine::Particle& particle)
  {
    const std::shared_ptr<audio::BufferVoice> voice = sound->playBuffer(buffer, 0, 1.0f, 1.0f, &particle);
    voice->setLooping(true);
    return voice;
  };
  const auto ricochet = [&](const Vec& position)
  {
    const std::shared_ptr<engine::Particle> particle = engine::makeRicochet(*world, world->at(0, position));
    engine::spawnParticle(*world, gsl_lite::make_not_null(particle), false);
    return particle;
  };
  // a ricochet ends at its fourth update
  const auto flyOut = [&]
  {
    for(int tick = 0; tick < 4; ++tick)
      world->particles.update(*world);
    ASSERT_TRUE(world->particles.empty());
  };

  auto first = ricochet(vec(1536, -1024, 1536));
  const auto* const kept = first.get();
  const auto firstSound = play(*first);
  first.reset();
  flyOut();
  EXPECT_TRUE(firstSound->isStopped()) << "its end stops its sound, though the keep holds it";

  const auto there = vec(3584, -1024, 3584);
  auto second = ricochet(there);
  ASSERT_EQ(second.get(), kept);
  const auto secondSound = play(*second);
  world->particles.erase(second);
  second.reset();

  auto third = ricochet(vec(1536, -1024, 3584));
  ASSERT_EQ(third.get(), kept);
  EXPECT_FALSE(secondSound->isStopped()) << "a new life cuts no sound of an earlier one";
  EXPECT_TRUE(sound->getVoicesForBuffer(kept, 0).empty());
  sound->update();
  EXPECT_EQ(secondSound->getPosition(), there.toRenderSystem()) << "nor takes it along";
  const auto thirdSound = play(*third);
  third.reset();
  flyOut();
  EXPECT_TRUE(thirdSound->isStopped());
  EXPECT_FALSE(secondSound->isStopped());
}

TEST_F(ParticleBase, BloodKeepsStillOrDriftsAndSparklesKeepTheirFirstSprite)
{
  testsupport::testworld::ScriptedRandom random{true};
  const auto here = world->at(0, vec(1536, -1024, 1536));
  const auto still = engine::createBloodSplat(*world, here, core::Length{0}, core::Angle{0});
  EXPECT_EQ(still->getParent(), world->rooms[0].node);
  ASSERT_TRUE(still->update(*world));
  EXPECT_EQ(still->location.position, here.position);
  const auto moving = engine::createBloodSplat(*world, here, core::Length{20}, core::Angle{0});
  ASSERT_TRUE(moving->update(*world));
  EXPECT_EQ(moving->location.position, vec(1536, -1024, 1556));

  engine::SparkleParticle sparkle{here, *world};
  const auto first = sparkle.getRenderable();
  ASSERT_TRUE(sparkle.update(*world));
  ASSERT_TRUE(sparkle.update(*world));
  EXPECT_EQ(sparkle.getRenderable(), first);

  // a water-entry splash drifts at most 127 a tick
  random.queue({32767, 0});
  engine::SplashParticle splash{here, *world, false};
  EXPECT_EQ(splash.speed, core::Length{127});
  EXPECT_EQ(splash.rotation.y, core::Angle{-16384 * 0x20000});
  EXPECT_FALSE(splash.getRenderState().getScissorTest().value_or(true));
}

TEST_F(ParticleBase, BloodAndSplashWithoutSpritesEndAtTheirFirstFrameStep)
{
  load(true);
  const auto here = world->at(0, vec(1536, -1024, 1536));
  testsupport::testworld::ScriptedRandom random{true};
  testsupport::LogCapture capture;
  const auto blood = engine::createBloodSplat(*world, here, core::Length{0}, core::Angle{0});
  EXPECT_EQ(updatesUntilRemoved(*blood, *world), 4);
  engine::SplashParticle splash{here, *world, true};
  EXPECT_EQ(updatesUntilRemoved(splash, *world), 1);
}

TEST_F(ParticleBase, BubblesRiseInWaterAndEndOutsideItOrAtTheCeiling)
{
  testsupport::testworld::ScriptedRandom random;
  // speed rand15(6) + 10 = 15, no frame steps
  random.queueBounded(6, 5).queueBounded(3, 0);
  engine::BubbleParticle dry{world->at(0, vec(1536, -1024, 1536)), *world};
  EXPECT_EQ(dry.speed, core::Length{15});
  EXPECT_FALSE(dry.update(*world));

  random.queueBounded(6, 5).queueBounded(3, 2);
  engine::BubbleParticle anywhere{world->at(0, vec(1536, -1024, 1536)), *world, false};
  EXPECT_EQ(anywhere.frame, -2);
  // from -1024 at 15 a tick the bubble meets the ceiling at -4096 in its 205th update
  EXPECT_EQ(updatesUntilRemoved(anywhere, *world, 300), 205);

  random.queueBounded(6, 0).queueBounded(3, 0);
  engine::BubbleParticle inWater{world->at(1, vec(1536, -1024, WaterZ + 4096)), *world};
  EXPECT_TRUE(inWater.update(*world));
  EXPECT_EQ(inWater.location.position.y, core::Length{-1034});
  EXPECT_EQ(inWater.getParent(), nullptr);

  // exactly at the ceiling after its rise
  random.queueBounded(6, 0).queueBounded(3, 0);
  engine::BubbleParticle atCeiling{world->at(1, vec(1536, -4086, WaterZ + 4096)), *world};
  EXPECT_FALSE(atCeiling.update(*world));
}

using InstancedParticles = ParticleTest;

// The instanced draws of the collection.
std::vector<std::string> drawInstanced(engine::InstancedParticleCollection& collection, StandInWorld& world)
{
  gltest::GlCallLog calls;
  render::scene::RenderContext context{
    render::scene::RenderMode::FullNonOpaque, std::nullopt, render::scene::Translucency::NonOpaque};
  collection.render(context, world);
  return calls.calls("glDrawElementsInstanced");
}

// the instance counts of the logged draws
std::vector<int> instanceCounts(const std::vector<std::string>& draws)
{
  std::vector<int> counts;
  for(const auto& draw : draws)
    counts.emplace_back(std::stoi(draw.substr(draw.rfind(',') + 1)));
  return counts;
}

TEST_F(InstancedParticles, OneDrawPerSpriteFrameAndLargeGroupsSplit)
{
  testsupport::testworld::ScriptedRandom random{true};
  engine::InstancedParticleCollection collection;
  collection.initLighting(world->rooms[1]);
  const auto place = [&](int count, int frameIndex)
  {
    for(int i = 0; i < count; ++i)
    {
      random.queueBounded(6, 0).queueBounded(3, frameIndex);
      const auto bubble = gsl_lite::make_shared<engine::BubbleParticle>(
        world->at(1, vec(1536 + i % 100, -1024, WaterZ + 4096)), *world, true, true);
      render::scene::setParent(bubble, world->rooms[1].node);
      collection.emplace_back(bubble);
    }
  };
  place(100, 0);
  place(120, 1);
  place(80, 2);
  // a plain bubble is neither grouped nor drawn
  collection.emplace_back(gsl_lite::make_shared<engine::BubbleParticle>(
    world->at(1, vec(1536, -1024, WaterZ + 4096)), *world, true, false));

  const auto counts = instanceCounts(drawInstanced(collection, *world));
  ASSERT_EQ(counts.size(), 3u);
  EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), 300);
  for(const auto& particle : collection)
    EXPECT_EQ(particle->getParent(), nullptr);

  engine::InstancedParticleCollection crowd;
  crowd.initLighting(world->rooms[1]);
  for(int i = 0; i < 5000; ++i)
  {
    random.queueBounded(6, 0).queueBounded(3, 0);
    crowd.emplace_back(gsl_lite::make_shared<engine::BubbleParticle>(
      world->at(1, vec(1536, -1024, WaterZ + 4096)), *world, true, true));
  }
  EXPECT_EQ(instanceCounts(drawInstanced(crowd, *world)), (std::vector<int>{4096, 904}));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace
} // namespace particletest
