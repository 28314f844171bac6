// The player in water and dying in a running kit level: walking into a flooded room, swimming up, surfacing,
// climbing out onto an edge and dying there; the Midas death turning the body gold.
#include "engine/animationids.h"
#include "engine/objects/objectstate.h"
#include "engine/objects/veskobject.h"
#include "engine/particle.h"
#include "engine/skeletalmodelnode.h"
#include "engine/spriteparticles.h"
#include "engine/vesk/statehandler_midas.h"
#include "engine/veskstateids.h"
#include "engine/world/skeletalmodeltype.h"
#include "loader/file/item.h"
#include "loader/file/level/level.h"
#include "amphibiantesting.h"
#include "support/testworld/levelpieces.h"
#include "worldtesting.h"

#include <functional>
#include <gtest/gtest.h>

namespace worldtest
{
namespace
{
using engine::AnimationId;
using engine::VeskStateId;
using engine::objects::UnderwaterState;
using engine::objects::VeskObject;
using testsupport::testworld::InputTick;
using namespace core::literals;

constexpr std::size_t PlayerBones = 15;
// the animation of the Midas death, after the named ones the run uses: long enough for the last golden frame
constexpr auto MidasDying = static_cast<AnimationId>(145);
constexpr auto UsingMidas = static_cast<AnimationId>(146);

// One animation per named animation up to 144 showing Stop, but for those the run reaches, and the Midas states;
// running moves 40 a frame. From every animation a transition leads to the first one of each other state.
std::vector<AnimationSpec> swimmerAnimations()
{
  std::vector<uint16_t> states(static_cast<std::size_t>(UsingMidas) + 1, static_cast<uint16_t>(VeskStateId::Stop));
  const auto show = [&states](AnimationId animation, VeskStateId state)
  {
    states.at(static_cast<std::size_t>(animation)) = static_cast<uint16_t>(state);
  };
  show(AnimationId::RUN, VeskStateId::RunForward);
  show(AnimationId::FREE_FALL_FORWARD, VeskStateId::JumpForward);
  show(AnimationId::UNDERWATER_SWIM_FORWARD, VeskStateId::UnderwaterForward);
  show(AnimationId::UNDERWATER_SWIM_SOLID, VeskStateId::UnderwaterInertia);
  show(AnimationId::UNDERWATER_IDLE, VeskStateId::UnderwaterStop);
  show(AnimationId::CLIMB_OUT_OF_WATER, VeskStateId::OnWaterExit);
  show(AnimationId::FREE_FALL_TO_UNDERWATER, VeskStateId::UnderwaterDiving);
  show(AnimationId::UNDERWATER_TO_ONWATER, VeskStateId::OnWaterStop);
  show(AnimationId::ONWATER_SWIM_FORWARD, VeskStateId::OnWaterForward);
  show(AnimationId::FREE_FALL_TO_UNDERWATER_ALTERNATE, VeskStateId::UnderwaterDiving);
  show(AnimationId::UNDERWATER_DEATH, VeskStateId::WaterDeath);
  show(AnimationId::STAY_TO_DEATH, VeskStateId::Death);
  show(MidasDying, VeskStateId::MidasDeath);
  show(UsingMidas, VeskStateId::UseMidas);
  auto animations = permissiveAnimations(states, PlayerBones, 4);
  animations[static_cast<std::size_t>(AnimationId::RUN)].speed = 40 << 16;
  animations[static_cast<std::size_t>(MidasDying)].keyframes.assign(240, restKeyframe(PlayerBones));
  return animations;
}

// A dry hall (room 0, x 0..6143) opening east into a flooded room (1, x 4096..10239, its water up to -1024) with
// air above it (2); at the east end of the pool, sectors (4, 1..3) of the air room, an edge rises 256 above the
// surface. The player stands in the hall at (2560, 0, 2560) facing east, or on the edge at (8704, -1280, 2560)
// facing west.
LevelBuilder poolLevel(bool onTheEdge = false)
{
  LevelBuilder b;
  const auto [hall, pool, air] = addHallAndPool(b, 6);
  b.addSimpleModel(0, PlayerBones, swimmerAnimations());
  if(onTheEdge)
    b.addItem(0, air, 4, 2, -16384);
  else
    b.addItem(0, hall, 2, 2, 16384);
  return b;
}

class SwimmingRunTest : public WorldTest
{
protected:
  VeskObject& start(const LevelBuilder& level)
  {
    standIn->factory.realObjects = true;
    auto& w = build(level);
    auto* vesk = dynamic_cast<VeskObject*>(w.getPlayerObject().get());
    if(vesk == nullptr)
      throw std::runtime_error{"no player object"};
    return *vesk;
  }

  // Ticks with the input until done holds, at most limit ticks; the number of ticks run.
  int tickUntil(const InputTick& input, const std::function<bool()>& done, int limit)
  {
    for(int tick = 1; tick <= limit; ++tick)
    {
      standIn->input.apply(input);
      world->gameTick(false);
      if(done())
        return tick;
    }
    ADD_FAILURE() << "not done after " << limit << " ticks";
    return limit;
  }

  void tick(const InputTick& input = {}, int count = 1)
  {
    for(int i = 0; i < count; ++i)
    {
      standIn->input.apply(input);
      world->gameTick(false);
    }
  }
};

VeskStateId current(const VeskObject& vesk)
{
  return static_cast<VeskStateId>(vesk.m_state.currentAnimState.get());
}

const engine::world::Room& room(const engine::world::World& w, std::size_t index)
{
  return w.getRooms().at(index);
}
} // namespace

TEST_F(SwimmingRunTest, IntoThePoolUpToTheSurfaceOutOntoTheEdgeAndDead)
{
  auto& vesk = start(poolLevel());
  auto& s = vesk.m_state;
  ASSERT_EQ(s.location.position, (core::GenericVec<core::Length>{2560_len, 0_len, 2560_len}));

  // running east into the flooded room: the player dives in, pitched down
  tickUntil(
    {{hid::Action::Forward}}, [&] { return vesk.underwaterState == UnderwaterState::Diving; }, 100);
  EXPECT_EQ(s.location.room, &room(*world, 1));
  EXPECT_EQ(current(vesk), VeskStateId::UnderwaterForward);
  EXPECT_LT(s.rotation.x, 0_deg);
  // breath refilled on entering, one used this tick
  EXPECT_EQ(vesk.air, core::Frame{1799});
  // the heading stays exactly east from here on
  const auto z = s.location.position.z;

  // Backward pitches up by 2 degrees a tick; Jump swims up at up to 200
  tickUntil(
    {{hid::Action::Backward}}, [&] { return s.rotation.x >= 50_deg; }, 60);
  EXPECT_EQ(current(vesk), VeskStateId::UnderwaterStop);
  const auto pitch = s.rotation.x;
  tickUntil(
    {{hid::Action::Jump}}, [&] { return vesk.underwaterState == UnderwaterState::Swimming; }, 200);
  EXPECT_LT(vesk.air, core::Frame{1800});
  // at the surface, treading water with Jump still held from below
  EXPECT_EQ(current(vesk), VeskStateId::OnWaterStop);
  EXPECT_EQ(s.location.position.y, -1023_len);
  EXPECT_EQ(s.location.position.z, z);
  EXPECT_EQ(s.rotation, (core::QXRotation{0_deg, 90_deg, 0_deg}));
  EXPECT_EQ(vesk.swimToDiveKeypressDuration, core::Frame{12});
  EXPECT_GT(pitch, 0_deg);
  // so holding it on does not dive
  tick({{hid::Action::Jump}}, 15);
  EXPECT_EQ(vesk.underwaterState, UnderwaterState::Swimming);
  EXPECT_EQ(current(vesk), VeskStateId::OnWaterStop);
  EXPECT_EQ(s.location.position.y, -1023_len);

  // swimming east with Action held climbs out at the edge: onto the sector past the swimmer's, 100 past its
  // border, the feet 5 above the edge
  const auto x = s.location.position.x;
  tickUntil(
    {{hid::Action::Forward, hid::Action::Action}}, [&] { return vesk.underwaterState == UnderwaterState::OnLand; },
    400);
  EXPECT_GT(s.location.position.x, x);
  EXPECT_EQ(current(vesk), VeskStateId::OnWaterExit);
  EXPECT_EQ(s.location.position, (core::GenericVec<core::Length>{8292_len, -1285_len, z}));
  EXPECT_EQ(s.rotation, (core::QXRotation{0_deg, 90_deg, 0_deg}));
  EXPECT_EQ(vesk.handStatus, engine::objects::HandStatus::Grabbing);
  EXPECT_EQ(s.fallspeed, core::Speed{0});
  EXPECT_EQ(s.location.room, &room(*world, 2));

  // standing on the edge
  tick({}, 3);
  EXPECT_EQ(current(vesk), VeskStateId::Stop);
  EXPECT_EQ(s.location.position, (core::GenericVec<core::Length>{8292_len, -1280_len, z}));

  // out of health: dead, and kept dead and breathless every tick on the floor
  s.health = core::Health{0};
  tick({}, 2);
  EXPECT_EQ(current(vesk), VeskStateId::Death);
  for(int i = 0; i < 3; ++i)
  {
    s.health = core::Health{50};
    tick();
    EXPECT_EQ(s.health, engine::objects::ObjectState::InstantDeath);
    EXPECT_EQ(vesk.air, core::Frame{-1});
    EXPECT_EQ(current(vesk), VeskStateId::Death);
    EXPECT_EQ(s.location.position, (core::GenericVec<core::Length>{8292_len, -1280_len, z}));
  }
}

TEST_F(SwimmingRunTest, RunningOffTheEdgeFallsIntoThePool)
{
  auto& vesk = start(poolLevel(true));
  auto& s = vesk.m_state;
  ASSERT_EQ(s.location.position, (core::GenericVec<core::Length>{8704_len, -1280_len, 2560_len}));

  // standing a tick takes the heading as the direction of movement
  tick();
  // off the edge the run becomes a forward fall, which reaches the water room
  tickUntil(
    {{hid::Action::Forward}}, [&] { return current(vesk) == VeskStateId::JumpForward; }, 30);
  EXPECT_TRUE(s.falling);
  EXPECT_LT(s.location.position.x, 8192_len);
  core::Speed fallspeed{0};
  tickUntil(
    {},
    [&]
    {
      if(vesk.underwaterState == UnderwaterState::Diving)
        return true;
      fallspeed = s.fallspeed;
      return false;
    },
    60);
  // under water the fall goes on as a dive half as fast again, pitched 45 degrees down
  EXPECT_EQ(s.location.room, &room(*world, 1));
  EXPECT_FALSE(s.falling);
  EXPECT_GT(fallspeed, core::Speed{0});
  EXPECT_EQ(s.fallspeed, fallspeed + fallspeed / 2);
  EXPECT_EQ(s.rotation.x, -45_deg);
  EXPECT_EQ(current(vesk), VeskStateId::UnderwaterForward);
  EXPECT_EQ(s.location.position.z, 2560_len);
}

TEST_F(SwimmingRunTest, MidasDeathTurnsTheBodyGoldFrameByFrame)
{
  auto level = poolLevel();
  // the gold body: a cube of its own for every bone
  level.addSimpleModel(5, PlayerBones);
  auto& vesk = start(level);
  auto& skeleton = vesk.getSkeletonNode();
  const auto* gold = vesk.findModel(engine::QX1ItemId::AlternativeVesk);
  const auto* normal = vesk.findModel(engine::QX1ItemId::Vesk);
  ASSERT_NE(gold, nullptr);
  ASSERT_NE(normal, nullptr);
  ASSERT_NE(gold->bones[0].mesh, normal->bones[0].mesh);

  const auto first = vesk.getFirstFrame(MidasDying);
  const auto dieFrom = [&](int32_t frame)
  {
    vesk.setAnimation(MidasDying, first + core::Frame{frame});
    vesk.m_state.goalAnimState = vesk.m_state.currentAnimState;
    ASSERT_EQ(current(vesk), VeskStateId::MidasDeath);
  };
  const auto goldBones = [&]()
  {
    std::vector<std::size_t> bones;
    for(std::size_t i = 0; i < PlayerBones; ++i)
    {
      const auto& part = skeleton.getMeshPart(i);
      if(part.mesh == gold->bones[i].mesh)
      {
        EXPECT_EQ(part.reflective, engine::vesk::GoldTint) << i;
        bones.emplace_back(i);
      }
      else
      {
        EXPECT_EQ(part.mesh, normal->bones[i].mesh) << i;
      }
    }
    return bones;
  };
  // the sparkles of this tick: the ones of the tick before are gone, having no sprites to show
  const auto sparkles = [&]()
  {
    std::size_t count = 0;
    for(const auto& particle : world->getObjectManager().getParticles())
      count += dynamic_cast<const engine::SparkleParticle*>(particle.get().get()) != nullptr ? 1 : 0;
    return count;
  };

  const auto useMidas = [&]()
  {
    vesk.setAnimation(UsingMidas, std::nullopt);
    vesk.m_state.goalAnimState = vesk.m_state.currentAnimState;
    ASSERT_EQ(current(vesk), VeskStateId::UseMidas);
  };
  // using the hand with the normal body makes nothing sparkle
  useMidas();
  tick();
  EXPECT_EQ(sparkles(), 0u);

  dieFrom(4);
  vesk.m_state.falling = true;
  tick();
  EXPECT_FALSE(vesk.m_state.falling);
  EXPECT_EQ(goldBones(), std::vector<std::size_t>{});
  EXPECT_EQ(sparkles(), 0u);
  // frame 5 turns bones 3 and 6, which sparkle from then on
  tick();
  EXPECT_EQ(goldBones(), (std::vector<std::size_t>{3, 6}));
  EXPECT_EQ(sparkles(), 2u);
  tick();
  EXPECT_EQ(goldBones(), (std::vector<std::size_t>{3, 6}));
  EXPECT_EQ(sparkles(), 2u);
  // using the hand, the golden bones sparkle as well
  useMidas();
  tick();
  EXPECT_EQ(goldBones(), (std::vector<std::size_t>{3, 6}));
  EXPECT_EQ(sparkles(), 2u);

  dieFrom(120);
  tick();
  EXPECT_EQ(goldBones(), (std::vector<std::size_t>{0, 3, 4, 6}));
  EXPECT_EQ(sparkles(), 4u);
  EXPECT_EQ(vesk.m_state.health, core::Health{1000});

  // the last golden frame kills
  dieFrom(225);
  tick();
  EXPECT_EQ(goldBones(), (std::vector<std::size_t>{0, 3, 4, 6, 14}));
  EXPECT_EQ(vesk.m_state.health, engine::objects::ObjectState::InstantDeath);
}

// Under water 56 below the pool's ceiling, the swimmer treads water, or pitches up and swims up, for 300 ticks: in a
// pool shallower than its body (clamped every tick) or a deep one, with nothing above, it stays in the pool below the
// ceiling; with air above, it surfaces there.
TEST_F(SwimmingRunTest, SwimmingUpStaysBelowThePoolsCeiling)
{
  struct Case
  {
    int32_t surface;
    bool air;
    bool swimUp;
  };
  for(const auto& [surface, air, swimUp] : {Case{-256, false, false}, Case{-256, false, true},
        Case{-2048, false, false}, Case{-2048, false, true}, Case{-256, true, true}, Case{-2048, true, true}})
  {
    SCOPED_TRACE(testing::Message() << "surface " << surface << " air " << air << " swimming up " << swimUp);
    auto& vesk = start(amphibianLevel({0, Pool, 3, 2}, {}, {surface, air}));
    auto& s = vesk.m_state;
    tick();
    ASSERT_EQ(vesk.underwaterState, UnderwaterState::Diving);
    s.location.position.y = core::Length{surface + 56};
    s.rotation.x = 0_deg;
    s.fallspeed = core::Speed{0};
    auto highest = s.location.position.y;
    for(int t = 0; t < 300; ++t)
    {
      const InputTick input = !swimUp                 ? InputTick{}
                              : s.rotation.x < 50_deg ? InputTick{{hid::Action::Backward, hid::Action::Jump}}
                                                      : InputTick{{hid::Action::Jump}};
      tick(input);
      if(vesk.underwaterState == UnderwaterState::Diving)
        highest = std::min(highest, s.location.position.y);
    }
    EXPECT_EQ(s.location.room, &room(*world, Pool));
    if(air)
    {
      EXPECT_EQ(vesk.underwaterState, UnderwaterState::Swimming);
      EXPECT_EQ(s.location.position.y, core::Length{surface + 1});
      // the last tick under water may reach a little above the surface, never a body's length
      EXPECT_GT(highest, core::Length{surface - 200});
    }
    else
    {
      EXPECT_EQ(vesk.underwaterState, UnderwaterState::Diving);
      EXPECT_GE(highest, core::Length{surface});
    }
  }
}
} // namespace worldtest
