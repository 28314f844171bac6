// Global effects played in running kit levels: each effect fired by a command of the player's standing animation,
// with what it does to the player, the camera, the sounds and the rooms; and the water-bed bubbles of the tick.
#include "audio/voice.h"
#include "engine/animationids.h"
#include "engine/objects/veskobject.h"
#include "engine/skeletalmodelnode.h"
#include "engine/spriteparticles.h"
#include "engine/world/skeletalmodeltype.h"
#include "loader/file/level/level.h"
#include "render/scene/camera.h"
#include "support/logcapture.h"
#include "support/testworld/scriptedrandom.h"
#include "worldtesting.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>
#include <gtest/gtest.h>

namespace worldtest
{
namespace
{
using engine::AnimationId;
using engine::objects::HandStatus;
using engine::objects::VeskObject;
using Severity = boost::log::trivial::severity_level;

// The standing animation (11) of the armed player's model starts at frame 44 (four frames per animation); its
// command fires the effect on frame 46, in the second tick.
constexpr int16_t StandFirstFrame = 44;
constexpr int16_t EffectFrame = 46;

// A room of 6 x 6 sectors and its alternate, the armed player at sector (2, 2) whose standing
// animation fires the effect; the flowing water's sound exists.
LevelBuilder effectLevel(int16_t effect)
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 6, 6);
  const auto alternate = b.addRoom(0, 0, 6, 6);
  b.setAlternate(room, alternate);
  (void)b.addBox(room, 1, 1, 4, 4);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  const std::vector<uint16_t> states(static_cast<std::size_t>(AnimationId::AH_RIGHT) + 1,
    static_cast<uint16_t>(engine::VeskStateId::Stop));
  auto animations = permissiveAnimations(states, ArmedPlayerBones, 4);
  auto& stand = animations.at(static_cast<std::size_t>(AnimationId::STAY_SOLID));
  stand.firstFrame = StandFirstFrame;
  stand.commands = {{6, EffectFrame, effect}};
  b.addSimpleModel(0, ArmedPlayerBones, std::move(animations));
  addWeaponModels(b);
  b.addSpriteSequence(static_cast<uint32_t>(engine::QX1ItemId::Bubbles), 3);
  b.addSample(levelfile::wavFile(std::vector<uint8_t>(22050, 128)));
  b.addSoundEffect(static_cast<uint16_t>(engine::QX1SoundEffect::WaterFlow3), {0, 0x7FFF, 8, 0, 0, 1 << 2, 0});
  b.addItem(0, room, 2, 2);
  return b;
}

// The sound effects asked for that the level lacks (each logged as not found), since the last call.
std::vector<std::string> takeMissingSounds(testsupport::LogCapture& log)
{
  std::vector<std::string> sounds;
  for(const auto& message : log.messages(Severity::warning))
    if(message.starts_with("Sound effect ") && message.ends_with(" not found"))
      sounds.emplace_back(message.substr(13, message.size() - 13 - 10));
  log.clear();
  return sounds;
}

class GlobalEffectTest : public WorldTest
{
protected:
  VeskObject& start(int16_t effect)
  {
    standIn->factory.realObjects = true;
    auto& w = build(effectLevel(effect));
    return dynamic_cast<VeskObject&>(*w.getPlayerObject());
  }

};

std::vector<const engine::BubbleParticle*> worldBubbles(const engine::world::World& w)
{
  std::vector<const engine::BubbleParticle*> bubbles;
  for(const auto& particle : w.getObjectManager().getParticles())
    if(const auto* bubble = dynamic_cast<const engine::BubbleParticle*>(particle.get().get()); bubble != nullptr)
      bubbles.emplace_back(bubble);
  return bubbles;
}

// What one effect does when the player's animation fires it, checked after that tick.
struct EffectCase
{
  int16_t effect;
  // the sounds the level lacks that the effect asked for
  std::vector<std::string> sounds;
  std::function<void(engine::world::World&, StandInEngine&, VeskObject&)> check;
};
} // namespace

TEST_F(GlobalEffectTest, EachEffectFiredByThePlayersAnimation)
{
  testsupport::testworld::ScriptedRandom random{true};
  const auto frame = [](const VeskObject& vesk) { return vesk.getSkeleton()->getFrame().get(); };
  const EffectCase cases[] = {
    {0, {},
      [](engine::world::World&, StandInEngine&, VeskObject& vesk)
      { EXPECT_EQ(vesk.m_state.rotation.y, core::Angle{static_cast<int32_t>(0x80000000u)}); }},
    {2, {},
      [frame](engine::world::World& w, StandInEngine& engine, VeskObject& vesk)
      {
        // back to the first frame of animation 11, asked for state 12, the chase camera at 60 degrees
        EXPECT_EQ(frame(vesk), StandFirstFrame);
        EXPECT_EQ(vesk.m_state.currentAnimState.get(), 2);
        EXPECT_EQ(vesk.m_state.requiredAnimState.get(), 12);
        EXPECT_EQ(w.getCameraController().getMode(), engine::CameraMode::Chase);
        EXPECT_FLOAT_EQ(engine.getRenderCamera()->getFieldOfView(), 1.0471976f);
      }},
    {3, {"VeskUnderwaterGurgle"},
      [](engine::world::World& w, StandInEngine&, VeskObject& vesk)
      {
        // the scripted draw asked for 3 bubbles, each a child of the player's room's node
        const auto bubbles = worldBubbles(w);
        ASSERT_EQ(bubbles.size(), 3u);
        for(const auto* bubble : bubbles)
        {
          EXPECT_EQ(bubble->location.room, vesk.m_state.location.room);
          EXPECT_EQ(bubble->getParent(), vesk.m_state.location.room->node);
          EXPECT_TRUE(bubble->waterOnly);
        }
      }},
    {4, {}, [](engine::world::World& w, StandInEngine&, VeskObject&) { EXPECT_TRUE(w.levelFinished()); }},
    {1, {}, nullptr},
    {5, {"Explosion"}, nullptr},
    {6, {},
      [](engine::world::World& w, StandInEngine&, VeskObject& vesk)
      {
        // at the player's x and z, 3000 below the camera's look-at point, in audio space
        const auto voices = w.getAudioEngine().getSfx().getVoices();
        ASSERT_EQ(voices.size(), 1u);
        const auto& at = vesk.m_state.location.position;
        ASSERT_TRUE(voices[0]->getPosition().has_value());
        EXPECT_EQ(voices[0]->getPosition()->x, static_cast<float>(at.x.get()));
        EXPECT_EQ(voices[0]->getPosition()->z, -static_cast<float>(at.z.get()));
      }},
    {7, {"GlassyFlow"}, nullptr},
    {11, {"LowPitchedSettling"}, nullptr},
    {8, {}, nullptr},
    {9, {"HeavyDoorSlam", "FlowingAir"}, nullptr},
    {10, {"LowHum"}, nullptr},
    {12, {}, [](engine::world::World&, StandInEngine&, VeskObject& vesk) { EXPECT_EQ(vesk.handStatus, HandStatus::None); }},
    {13, {}, [](engine::world::World& w, StandInEngine&, VeskObject&) { EXPECT_TRUE(w.roomsAreSwapped()); }},
    {14, {},
      [](engine::world::World& w, StandInEngine&, VeskObject& vesk)
      {
        const auto* pistols = w.findAnimatedModelForType(core::TypeId{engine::QX1ItemId::VeskPistolsAnim});
        EXPECT_EQ(vesk.getSkeleton()->getMeshPart(10).mesh, pistols->bones.at(10).mesh);
      }},
    {15, {"SecretFound"}, nullptr},
    {16, {}, [](engine::world::World& w, StandInEngine&, VeskObject&) { EXPECT_FALSE(w.roomsAreSwapped()); }},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.effect);
    auto& vesk = start(c.effect);
    ASSERT_EQ(vesk.getFirstFrame(AnimationId::STAY_SOLID).get(), StandFirstFrame);
    vesk.handStatus = HandStatus::Grabbing;
    const auto* meshBefore = vesk.getSkeleton()->getMeshPart(10).mesh.get();
    testsupport::LogCapture log;
    world->gameTick(false);
    EXPECT_TRUE(takeMissingSounds(log).empty());
    if(c.effect == 3)
      random.queueBounded(12, 3);
    world->gameTick(false);
    EXPECT_EQ(takeMissingSounds(log), c.sounds);

    // what the other effects leave alone
    if(c.effect != 2)
    {
      EXPECT_EQ(frame(vesk), EffectFrame);
    }
    if(c.effect != 12)
    {
      EXPECT_EQ(vesk.handStatus, HandStatus::Grabbing);
    }
    if(c.effect != 14)
    {
      EXPECT_EQ(vesk.getSkeleton()->getMeshPart(10).mesh.get(), meshBefore);
    }
    if(c.effect != 3)
    {
      EXPECT_TRUE(worldBubbles(*world).empty());
    }
    if(c.check != nullptr)
      c.check(*world, *standIn, vesk);
  }
}

namespace
{
// An audio-space position: y and z negated.
glm::vec3 heard(int32_t x, int32_t y, int32_t z)
{
  return {static_cast<float>(x), -static_cast<float>(y), -static_cast<float>(z)};
}
} // namespace

TEST_F(GlobalEffectTest, FlowingWaterFollowsThePlayerAtAHeightAroundTheLookAtPointUntilTick120)
{
  const testsupport::testworld::ScriptedRandom random{true};
  // the standing animation's own effect only frees the hands
  auto& vesk = start(12);
  world->setActiveEffect(6);
  std::shared_ptr<audio::Voice> water;
  for(int t = 0; t <= 120; ++t)
  {
    SCOPED_TRACE(t);
    // the effect runs before the tick's camera step: it sees the look-at point of the tick before
    const auto lookAtY = world->getCameraController().getLookAt().position.y.get();
    world->gameTick(false);
    if(water == nullptr)
    {
      const auto voices = world->getAudioEngine().getSfx().getVoices();
      ASSERT_EQ(voices.size(), 1u);
      water = voices.front();
    }
    // at the player's x and z, |t - 30| x 100 below the look-at point: 3000 at the start, level with it at t = 30
    const auto& at = vesk.m_state.location.position;
    ASSERT_TRUE(water->getPosition().has_value());
    EXPECT_EQ(*water->getPosition(), heard(at.x.get(), lookAtY + std::abs(t - 30) * 100, at.z.get()));
    EXPECT_EQ(world->getActiveEffect(), 6u);
  }
  EXPECT_EQ(world->getAudioEngine().getSfx().getVoices().size(), 1u) << "one voice, moved along";

  // t = 121: the effect ends and stops its sound
  world->gameTick(false);
  EXPECT_FALSE(world->getActiveEffect().has_value());
  EXPECT_TRUE(water->isStopped());
}

TEST_F(GlobalEffectTest, StairsToSlopeFadesItsAirOutOverFourSecondsAndThenStopsIt)
{
  const testsupport::testworld::ScriptedRandom random{true};
  standIn->factory.realObjects = true;
  auto level = effectLevel(12);
  // the flowing air loops (play mode 2): only the effect's fade ends it
  const auto sample = level.addSample(levelfile::wavFile(std::vector<uint8_t>(22050, 128)));
  level.addSoundEffect(static_cast<uint16_t>(engine::QX1SoundEffect::FlowingAir),
    {static_cast<uint16_t>(sample), 0x7FFF, 8, 0, 0, (1 << 2) | 2, 0});
  auto& w = build(level);
  w.setActiveEffect(9);
  testsupport::LogCapture log;

  // t = 0: the slam, and the air at the camera's look-at point
  const auto lookAt = w.getCameraController().getLookAt().position;
  const auto started = std::chrono::steady_clock::now();
  w.gameTick(false);
  EXPECT_EQ(takeMissingSounds(log), std::vector<std::string>{"HeavyDoorSlam"});
  const auto voices = w.getAudioEngine().getSfx().getVoices();
  ASSERT_EQ(voices.size(), 1u);
  const auto air = voices.front();
  EXPECT_TRUE(air->isLooping());
  ASSERT_TRUE(air->getPosition().has_value());
  EXPECT_EQ(*air->getPosition(), heard(lookAt.x.get(), lookAt.y.get(), lookAt.z.get()));

  // t = 1 .. 120 go on in silence; t = 121 ends the effect, on its 122nd tick
  int ticks = 1;
  for(; w.getActiveEffect().has_value() && ticks < 1000; ++ticks)
    w.gameTick(false);
  EXPECT_EQ(ticks, 122);
  EXPECT_TRUE(takeMissingSounds(log).empty()) << "the slam plays once";

  // The fade runs on the audio device's thread for 4 seconds; the tick after its end stops the air. The limit only
  // keeps a broken fade from hanging the test.
  const auto limit = started + std::chrono::seconds{90};
  while(!air->isStopped() && std::chrono::steady_clock::now() < limit)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds{10});
    w.gameTick(false);
  }
  ASSERT_TRUE(air->isStopped()) << "the air never stopped";
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds{4}) << "not before the fade's end";
  // faded to 0 on the logarithmic scale: a gain of 1000^(0 - 1)
  EXPECT_FLOAT_EQ(air->getLocalGain(), 0.001f);
}

namespace
{
// A water room of 3 x 3 sectors (walls around the open sector (1, 1), its floor at 0) with a kit object as the
// player, and a dry room apart from it.
LevelBuilder waterBedLevel()
{
  LevelBuilder b;
  const auto pool = b.addRoom(0, 0, 3, 3);
  b.room(pool).water = true;
  (void)b.addRoom(4096, 0, 3, 3);
  (void)b.addBox(pool, 1, 1, 1, 1);
  b.addCamera({{1536, -512, 1536}, 0, 0});
  b.addSpriteSequence(static_cast<uint32_t>(engine::QX1ItemId::Bubbles), 3);
  b.addItem(0, pool, 1, 1);
  return b;
}

} // namespace

TEST_F(WorldTest, WaterBedBubblesRiseFromEverySectorOfAVisibleWaterRoomWhenSwitchedOn)
{
  // A draw of 327 is a float of 0.00998 (a bubble: at most 0.01); 328 gives 0.01001 (none). With 327 every one of
  // the three tries of each of the 9 sectors (walls too) makes a bubble, 327 / 32768 x 1024 = 10 from the sector's
  // corner, at the sector's floor height.
  const struct
  {
    bool setting;
    int draw;
    bool visible;
    std::size_t bubbles;
  } cases[] = {{true, 327, true, 27}, {true, 328, true, 0}, {false, 327, true, 0}, {true, 327, false, 0}};
  for(const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.setting << " " << c.draw << " " << c.visible);
    standIn->config.waterBedBubbles = c.setting;
    auto& w = build(waterBedLevel());
    w.getRooms()[0].node->setVisible(c.visible);
    const testsupport::testworld::ConstantRandom random{c.draw};
    w.gameTick(false);
    const auto& bubbles = w.getRoomParticles()[0];
    EXPECT_TRUE(w.getRoomParticles()[1].empty());
    ASSERT_EQ(bubbles.size(), c.bubbles);
    if(c.bubbles == 0)
      continue;
    std::set<std::pair<int32_t, int32_t>> corners;
    for(const auto& particle : bubbles)
    {
      const auto* bubble = dynamic_cast<const engine::BubbleParticle*>(particle.get().get());
      ASSERT_NE(bubble, nullptr);
      EXPECT_EQ(bubble->scale, 0.5f);
      EXPECT_EQ(bubble->wobbleRadius, core::Length{1});
      EXPECT_EQ(bubble->location.room, &w.getRooms()[0]);
      const std::pair corner{bubble->location.position.x.get() - 10, bubble->location.position.z.get() - 10};
      corners.emplace(corner);
      if(corner == std::pair{1024, 1024})
      {
        EXPECT_EQ(bubble->location.position.y.get(), 0);
      }
    }
    EXPECT_EQ(corners.size(), 9u);
    EXPECT_TRUE(corners.contains({2048, 2048}));
  }
}
} // namespace worldtest
