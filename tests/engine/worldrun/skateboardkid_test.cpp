// The skateboard kid in running kit levels against the player: its shots per stop, its stops by distance, the
// dialogue track, the board it carries, its death and pickup.
#include "engine/objects/skateboardkid.h"
#include "enemytesting.h"
#include "ffmpeg/wavfile.h"
#include "render/scene/node.h"
#include "support/logcapture.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

namespace worldtest
{
namespace
{
using namespace core::literals;
using engine::QX1ItemId;
using engine::QX1TrackId;
using engine::objects::SkateboardKid;
using engine::objects::SkateboardKidState;

core::AnimStateId stateId(SkateboardKidState state)
{
  // The enum's underlying number is the animation state id, so states can be compared with
  // m_state's fields.
  return core::AnimStateId{static_cast<uint16_t>(state)};
}

// The player at sector (5, 9) of a 12 x 12 room and an active kid on sector (5, 9 - sectors), facing the player or
// away from it. A short board has only two animations, followed by another model's.
LevelBuilder kidLevel(int sectors, bool facingAway = false, bool shortBoard = false)
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 12, 12);
  (void)b.addBox(room, 1, 1, 10, 10);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  addStandingPlayerModel(b);
  if(shortBoard)
  {
    // The short board's model has only two animations. The cowboy model added right after it means
    // an index past the board's animations lands in another model's.
    b.addSimpleModel(typeOf(QX1ItemId::SkateboardKid), EnemyBones, enemyAnimations());
    b.addSimpleModel(typeOf(QX1ItemId::Skateboard), 1, permissiveAnimations({2, 2}, 1, 4));
    b.addSimpleModel(typeOf(QX1ItemId::Cowboy), EnemyBones, enemyAnimations());
  }
  else
    addEnemyModels(b, QX1ItemId::SkateboardKid, 1);
  addEnemyPickupSprites(b);
  b.addItem(0, room, 5, 9);
  // The kid stands `sectors` sectors north of the player along z. A heading of -0x8000 turns it
  // away.
  b.addItem(typeOf(QX1ItemId::SkateboardKid), room, 5, 9 - sectors, facingAway ? int16_t{-0x8000} : int16_t{0},
    ActiveFromStart);
  return b;
}

class SkateboardKidTest : public EnemyTest
{
protected:
  // Item 1 is the kid, the second item kidLevel adds. Its creature info is set up before any tick
  // or update runs. The world stays reachable through `world`.
  ObjectHandle<SkateboardKid> kidLevelWorld(int sectors, bool facingAway = false, bool shortBoard = false)
  {
    auto& w = build(kidLevel(sectors, facingAway, shortBoard));
    const auto kid = objectOf<SkateboardKid>(w, 1);
    kid->initCreatureInfo();
    return kid;
  }

  // The index of the animation the node plays within its model.
  static std::ptrdiff_t animationIndex(const engine::SkeletalModelNode& node)
  {
    // The offset of the node's current animation from the start of its model's animation array.
    return node.getAnim() - node.getModel().animations;
  }
};

TEST_F(SkateboardKidTest, TheKidFiresItsTwoGunsOncePerStop)
{
  struct Case
  {
    SkateboardKidState shooting;
    // the state it passes through before shooting again
    SkateboardKidState between;
    int32_t damage;
  };
  // Standing, each gun costs 50, so a shot round costs 100. Skating, each costs 40, so a round
  // costs 80.
  for(const auto& c : {Case{SkateboardKidState::ShootStanding, SkateboardKidState::Stand, 50},
        Case{SkateboardKidState::ShootSkating, SkateboardKidState::Skate, 40}})
  {
    SCOPED_TRACE(static_cast<int>(c.shooting));
    const auto kid = kidLevelWorld(3);
    auto& w = *world;
    auto& vesk = veskOf(w);
    vesk.m_state.health = core::Health{1000};
    ScriptedRandom random;
    queueDraws(random, 400);
    playState(*kid, static_cast<uint16_t>(c.shooting));
    // Over 8 ticks in the shooting state, health stays at 900 or 920. The guns fire only on the
    // first tick and m_triedShoot then keeps them quiet.
    for(int t = 0; t < 8; ++t)
    {
      w.gameTick(false);
      ASSERT_EQ(kid->m_state.currentAnimState, stateId(c.shooting)) << "tick " << t;
      // both guns in the first tick, then no more while it stays
      ASSERT_EQ(vesk.m_state.health.get(), 1000 - 2 * c.damage) << "tick " << t;
      ASSERT_TRUE(kid->m_triedShoot);
    }

    // a stop or a stretch of skating arms the guns again
    playState(*kid, static_cast<uint16_t>(c.between));
    w.gameTick(false);
    EXPECT_FALSE(kid->m_triedShoot);
    playState(*kid, static_cast<uint16_t>(c.shooting));
    w.gameTick(false);
    EXPECT_EQ(vesk.m_state.health.get(), 1000 - 4 * c.damage);
  }
}

TEST_F(SkateboardKidTest, TheKidStopsToShootAtAMiddleDistanceAndShootsSkatingCloserOrFarther)
{
  struct Case
  {
    const char* name;
    SkateboardKidState state;
    int sectors;
    bool facingAway;
    // every draw of the tick
    int draw;
    SkateboardKidState goal;
  };
  // Distance in sectors: 2 is close, 3 is the middle, 5 is far. Among the draws, 0x1FF starts a
  // variation where 0x200 does not. Within a variation, 0x3FF ends it and 0x400 keeps it going.
  const Case cases[] = {
    {"standing with a line of fire shoots", SkateboardKidState::Stand, 3, false, 0x200,
      SkateboardKidState::ShootStanding},
    {"standing without one skates away", SkateboardKidState::Stand, 3, true, 0x200, SkateboardKidState::Skate},
    {"close: shoots skating", SkateboardKidState::Skate, 2, false, 0x200, SkateboardKidState::ShootSkating},
    {"middle distance: stops", SkateboardKidState::Skate, 3, false, 0x200, SkateboardKidState::Stand},
    {"far: shoots skating", SkateboardKidState::Skate, 5, false, 0x200, SkateboardKidState::ShootSkating},
    {"without a line of fire skates on", SkateboardKidState::Skate, 3, true, 0x200, SkateboardKidState::Skate},
    {"a skating variation by chance", SkateboardKidState::Skate, 3, false, 0x1FF,
      SkateboardKidState::SkateVariation},
    {"the variation ends by chance", SkateboardKidState::SkateVariation, 3, false, 0x3FF, SkateboardKidState::Skate},
    {"or goes on", SkateboardKidState::SkateVariation, 3, false, 0x400, SkateboardKidState::SkateVariation},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const auto kid = kidLevelWorld(c.sectors, c.facingAway);
    playState(*kid, static_cast<uint16_t>(c.state));
    // The heading is set again after playState, besides the one given in the level.
    if(c.facingAway)
      kid->m_state.rotation.y = 180_deg;
    ScriptedRandom random;
    queueDraws(random, 100, c.draw);
    // One update only, so the goal state is the choice made from this tick's draws.
    kid->update();
    EXPECT_EQ(kid->m_state.goalAnimState, stateId(c.goal));
  }
}

TEST_F(SkateboardKidTest, BelowHundredAndTwentyHealthTheKidStartsTheDialogueTrackOnceAndAgainWhenReplaced)
{
  // The WAV is written into a fresh temp dir. Both tracks point at it, so either can really play.
  const auto file = testsupport::freshTempDir("qe-kid-track") / "track.wav";
  const auto wav = testsupport::makeWav(1, 8000, testsupport::makeRamp(8000, 1));
  writeText(file, std::string{wav.begin(), wav.end()});
  auto& soundtracks = standIn->soundtracks;
  soundtracks.files = {{QX1TrackId::VeskTalk30, file}, {QX1TrackId::MainTheme, file}};

  const auto kid = kidLevelWorld(3);
  auto& w = *world;
  ScriptedRandom random{true};
  // At exactly TalkHealth the track does not start. It takes health below it, as the next step
  // shows.
  kid->m_state.health = engine::objects::SkateboardKid::TalkHealth;
  for(int t = 0; t < 5; ++t)
    w.gameTick(false);
  EXPECT_EQ(soundtracks.timesAsked(QX1TrackId::VeskTalk30), 0u);

  kid->m_state.health = engine::objects::SkateboardKid::TalkHealth - core::Health{1};
  for(int t = 0; t < 5; ++t)
    w.gameTick(false);
  EXPECT_EQ(soundtracks.timesAsked(QX1TrackId::VeskTalk30), 1u);
  EXPECT_EQ(w.getAudioEngine().getCurrentTrack(), QX1TrackId::VeskTalk30);

  // another track in its place: the kid starts its own again, once
  w.getAudioEngine().playStopCdTrack(soundtracks, QX1TrackId::MainTheme, false);
  for(int t = 0; t < 5; ++t)
    w.gameTick(false);
  EXPECT_EQ(soundtracks.timesAsked(QX1TrackId::VeskTalk30), 2u);
  EXPECT_EQ(w.getAudioEngine().getCurrentTrack(), QX1TrackId::VeskTalk30);
}

TEST_F(SkateboardKidTest, TheBoardPlaysTheKidsAnimationInItsOwnModelHeldAtItsLastFrame)
{
  // shooting standing, close to the player (it stays), and dead
  for(const bool dead : {false, true})
  {
    SCOPED_TRACE(dead);
    const auto kid = kidLevelWorld(3);
    auto& w = *world;
    ScriptedRandom random{true};
    // The board is a node of its own, child of the kid's node, drawn from the skateboard model, as
    // checked below.
    const auto& board = *kid->getSkateboard();
    const auto* boardModel = &board.getModel();
    ASSERT_EQ(boardModel,
      w.getWorldGeometry().findAnimatedModelForType(core::TypeId{typeOf(QX1ItemId::Skateboard)}).get());
    playState(*kid, static_cast<uint16_t>(SkateboardKidState::ShootStanding));
    if(dead)
      kid->m_state.health = core::Health{0};
    // Animation 1 plays when shooting standing, 13 when dead. The board plays the same index in
    // its own model.
    const std::ptrdiff_t animation = dead ? 13 : 1;
    for(int t = 1; t <= 8; ++t)
    {
      w.gameTick(false);
      ASSERT_EQ(animationIndex(*kid->getSkeleton()), animation);
      ASSERT_EQ(animationIndex(board), animation) << "tick " << t;
      // the kid's sixteen frames against the board's four
      const auto kidFrame = kid->getSkeleton()->getFrameInAnimation();
      ASSERT_EQ(kidFrame, core::Frame{t});
      const auto first = board.getAnim()->firstFrame;
      // The board has four frames, so it follows the kid's frame up to 3 and then holds its last.
      // At tick 6, for example, the kid is at frame 6 and the board at first + 3.
      EXPECT_EQ(board.getFrame(), first + std::min(kidFrame, 3_frame)) << "tick " << t;
      EXPECT_EQ(board.getParent(), kid->getNode());
    }
  }
}

TEST_F(SkateboardKidTest, ABoardModelWithoutTheKidsAnimationKeepsItsOwnWithAWarningOnce)
{
  const auto kid = kidLevelWorld(3, false, true);
  auto& w = *world;
  ScriptedRandom random{true};
  const auto& board = *kid->getSkateboard();
  const testsupport::LogCapture log;
  // Dead, the kid plays animation 13, which the short board lacks.
  kid->m_state.health = core::Health{0};
  for(int t = 0; t < 5; ++t)
  {
    w.gameTick(false);
    ASSERT_EQ(animationIndex(*kid->getSkeleton()), 13);
    // not the thirteenth animation after the board's first, which belongs to the next model
    EXPECT_EQ(board.getAnim()->firstFrame, board.getModel().animations[animationIndex(board)].firstFrame);
    EXPECT_LT(animationIndex(board), 2);
    EXPECT_EQ(board.getParent(), kid->getNode());
  }
  // Five ticks without the animation log the warning only once.
  std::size_t warnings = 0;
  for(const auto& message : log.messages(boost::log::trivial::warning))
    if(message.find("the skateboard's model has no animation 13") != std::string::npos)
      ++warnings;
  EXPECT_EQ(warnings, 1u);
}

TEST_F(SkateboardKidTest, AKilledKidDiesOnceLeavingTheUzis)
{
  const auto kid = kidLevelWorld(3);
  auto& w = *world;
  ScriptedRandom random{true};
  kid->m_state.health = core::Health{0};
  for(int t = 0; t < 5; ++t)
  {
    w.gameTick(false);
    // Every tick stays in the death state, and the pickups stay at the single Uzis sprite, so the
    // death drops them only once.
    EXPECT_EQ(kid->m_state.currentAnimState, stateId(SkateboardKidState::Death));
    EXPECT_EQ(pickups(w), std::vector<QX1ItemId>{QX1ItemId::UzisSprite});
  }
}
} // namespace
} // namespace worldtest
