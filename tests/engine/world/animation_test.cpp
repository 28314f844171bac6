/*
 * Checks that AnimationTables turns a level's flat lists of animations, transitions, transition
 * cases, command words and pose words into linked records, and how it treats bad input. Command
 * ranges, keyframe offsets and case targets that overrun their lists are dropped with one warning
 * each. Odd offsets, 16-bit index overflows and references past the lists throw. AnimationLevel
 * supplies one hand-built valid level that each case alters before building the tables. Later
 * tests step Keyframe views through the pose words, check isValid and
 * findAnimationsWithoutKeyframes, and load a generated sample level from disk.
 */
#include "engine/world/animation.h"
#include "engine/world/animationchecks.h"
#include "loader/file/level/level.h"
#include "support/levelfile/level.h"
#include "support/logcapture.h"
#include "support/tempdir.h"

#include <filesystem>
#include <functional>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using engine::world::AnimationTables;
using engine::world::Keyframe;

// Level built on an empty reader whose tables are filled directly; loadFileData does nothing, so
// the lists set in the constructor are all the data the tables see.
class AnimationLevel final : public loader::file::level::Level
{
public:
  // A pose record is six bounding-box words, three position words, a rotation count and two words
  // per rotation, so the two one-rotation records span words 0..11 and 12..23, and word 24 is left
  // over.
  AnimationLevel()
      : Level{loader::file::level::Game::QX1, loader::file::io::SDLReader{std::vector<uint8_t>{}}, "ANIM.PHD"}
  {
    // two keyframes of one rotation each: 12 words, then a spare word
    m_poseFrames = {
      -10, 10, -20, 20, -30, 30, 1, 2, 3, 1, 0x0100, 0x1000, -11, 11, -21, 21, -31, 31, 4, 5, 6, 1, 0, 0, 99};
    // Four command words; animation 0 takes words 1 and 2, and the others keep count 0.
    m_animCommands = {1, 2, 3, 4};
    // Three animations, so next-animation and case indexes can reach 0..2; each gets two frames
    // per keyframe and frames 0 to 3.
    m_animations.resize(3);
    for(auto& a : m_animations)
    {
      a.segmentLength = core::Frame{2};
      a.firstFrame = core::Frame{0};
      a.lastFrame = core::Frame{3};
    }
    // poseDataOffset counts bytes: 0 is word 0, and animation 1's 24 is word 12.
    m_animations[0].poseDataOffset = 0;
    m_animations[0].stateId = core::AnimStateId{uint16_t{7}};
    m_animations[0].speed = 65536 * 3;
    m_animations[0].acceleration = -5;
    // Next-animation links form the cycle 0, 1, 2, 0.
    m_animations[0].nextAnimationIndex = 1;
    m_animations[0].nextFrame = core::Frame{2};
    m_animations[0].animCommandCount = 2;
    m_animations[0].animCommandIndex = 1;
    // Animation 0 owns both transition records, starting at record 0.
    m_animations[0].transitionsCount = 2;
    m_animations[0].transitionsIndex = 0;
    m_animations[1].poseDataOffset = 24; // second keyframe
    m_animations[1].nextAnimationIndex = 2;
    m_animations[2].nextAnimationIndex = 0;
    // Transition records are state, case count and first case: state 5 with cases 0 and 1, and
    // state 9 with no cases.
    m_transitions = {{5, 2, 0}, {9, 0, 0}};
    // Cases are first frame, last frame, target animation and target frame: frames 0..1 go to
    // animation 2 frame 3, frames 2..3 to animation 1 frame 0.
    m_transitionCases = {
      {core::Frame{0}, core::Frame{1}, 2, core::Frame{3}}, {core::Frame{2}, core::Frame{3}, 1, core::Frame{0}}};
  }

  void loadFileData() override
  {
  }
};

TEST(AnimationTables, LinksAnimationsTransitionsAndCases)
{
  const AnimationLevel level;
  // The log is captured so the well-formed level can be shown to produce no warning.
  testsupport::LogCapture log;
  const AnimationTables tables{level};
  EXPECT_TRUE(log.messages(boost::log::trivial::warning).empty());

  ASSERT_EQ(tables.getAnimations().size(), 3u);
  const auto& a0 = tables.getAnimation(0);
  const auto& a1 = tables.getAnimation(1);
  // Frame views point into the pose words, 12 words apart for the 24-byte offset.
  EXPECT_EQ(a0.frames.words(), tables.getPoseFrames().data());
  EXPECT_EQ(a1.frames.words(), tables.getPoseFrames().data() + 12);
  EXPECT_EQ(a0.nextAnimation, &a1);
  EXPECT_EQ(tables.getAnimation(2).nextAnimation, &a0);
  EXPECT_EQ(a0.nextFrame, core::Frame{2});
  EXPECT_EQ(a0.stateId, core::AnimStateId{uint16_t{7}});
  EXPECT_EQ(a0.speed, 65536 * 3);
  EXPECT_EQ(a0.acceleration, -5);
  EXPECT_EQ(a0.segmentLength, core::Frame{2});
  EXPECT_EQ(a0.animCommandCount, 2);
  // The command pointer is the command data plus index 1; a zero count leaves it null.
  EXPECT_EQ(a0.animCommands, tables.getAnimCommands().data() + 1);
  EXPECT_EQ(a1.animCommands, nullptr);
  EXPECT_EQ(a1.animCommandCount, 0);

  ASSERT_EQ(a0.transitions.size(), 2u);
  EXPECT_EQ(a0.transitions.data(), tables.getTransitions().data());
  EXPECT_TRUE(a1.transitions.empty());
  const auto& t0 = a0.transitions[0];
  EXPECT_EQ(t0.stateId, core::AnimStateId{uint16_t{5}});
  ASSERT_EQ(t0.transitionCases.size(), 2u);
  // Case targets are resolved to pointers into the tables' animation list.
  EXPECT_EQ(t0.transitionCases[0].targetAnimation, &tables.getAnimation(2));
  EXPECT_EQ(t0.transitionCases[0].targetFrame, core::Frame{3});
  EXPECT_EQ(t0.transitionCases[1].firstFrame, core::Frame{2});
  EXPECT_EQ(t0.transitionCases[1].lastFrame, core::Frame{3});
  EXPECT_EQ(t0.transitionCases[1].targetAnimation, &a1);
  // a record without cases is state 0 whatever the level says
  EXPECT_EQ(a0.transitions[1].stateId, core::AnimStateId{uint16_t{0}});
  EXPECT_TRUE(a0.transitions[1].transitionCases.empty());

  // Index 3 equals the count of animations, so lookup throws instead of reading past the list.
  EXPECT_THROW((void)tables.getAnimation(3), std::out_of_range);
}

TEST(AnimationTables, BadReferencesAreDroppedWithAWarning)
{
  // Each case alters one field of the valid level, names the single warning expected and checks
  // what became of the bad reference.
  struct Case
  {
    const char* name;
    std::function<void(AnimationLevel&)> change;
    std::string warning; // empty: none expected
    std::function<void(const AnimationTables&)> check;
  };
  const std::vector<Case> cases{
    {"commands ending at the end of the data",
      [](AnimationLevel& l)
      {
        // 2 + 2 = 4 equals the four command words, so the range is accepted without a warning.
        l.m_animations[0].animCommandIndex = 2;
        l.m_animations[0].animCommandCount = 2;
      },
      "",
      [](const AnimationTables& t)
      {
        EXPECT_EQ(t.getAnimation(0).animCommandCount, 2);
        EXPECT_EQ(t.getAnimation(0).animCommands, t.getAnimCommands().data() + 2);
      }},
    {"no commands at any index",
      [](AnimationLevel& l)
      {
        // With count 0 the index is not checked, so even 60000 gives a null pointer and no
        // warning.
        l.m_animations[0].animCommandIndex = 60000;
        l.m_animations[0].animCommandCount = 0;
      },
      "",
      [](const AnimationTables& t)
      {
        EXPECT_EQ(t.getAnimation(0).animCommands, nullptr);
      }},
    {"commands one word beyond the data",
      [](AnimationLevel& l)
      {
        // 3 + 2 = 5 exceeds the four words, so the range is dropped, leaving a null pointer and
        // count 0.
        l.m_animations[0].animCommandIndex = 3;
        l.m_animations[0].animCommandCount = 2;
      },
      "Invalid anim commands. Offset 3,  size 2, available 4",
      [](const AnimationTables& t)
      {
        EXPECT_EQ(t.getAnimation(0).animCommands, nullptr);
        EXPECT_EQ(t.getAnimation(0).animCommandCount, 0);
      }},
    {"keyframe index equal to the word count", [](AnimationLevel& l) { l.m_animations[1].poseDataOffset = 50; },
      "Pose frame data index 25 out of range 0..24",
      [](const AnimationTables& t)
      {
        // Byte offset 50 is word 25, one past the last index 24, so animation 1 keeps an empty
        // frame view.
        EXPECT_FALSE(t.getAnimation(1).frames);
      }},
    {"case target equal to the animation count",
      [](AnimationLevel& l) { l.m_transitionCases[1].targetAnimationIndex = 3; }, "Animation index 3 not less than 3",
      [](const AnimationTables& t)
      {
        // Target 3 equals the count of three animations, so the case keeps a null target.
        EXPECT_EQ(t.getTransitionCases()[1].targetAnimation, nullptr);
      }},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    AnimationLevel level;
    c.change(level);
    // The capture starts after the change and before the build, so it holds only the tables'
    // warnings.
    testsupport::LogCapture log;
    const AnimationTables tables{level};
    const auto warnings = log.messages(boost::log::trivial::warning);
    // An empty expected warning means the build must log none; otherwise exactly that one message.
    if(c.warning.empty())
      EXPECT_TRUE(warnings.empty());
    else
      EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
    c.check(tables);
  }
}

TEST(AnimationTables, BrokenRangesStopTheLoad)
{
  struct Case
  {
    const char* name;
    std::function<void(AnimationLevel&)> change;
    std::string message;
  };
  // These inputs fail in the index arithmetic itself, with the messages below.
  const std::vector<Case> throwing{
    {"odd keyframe offset", [](AnimationLevel& l) { l.m_animations[0].poseDataOffset = 3; },
      "Offset not a multiple of element size"},
    {"command range beyond 16 bits",
      [](AnimationLevel& l)
      {
        // 0xFFFF + 1 = 0x10000 needs 17 bits, so the sum is refused.
        l.m_animations[0].animCommandIndex = 0xFFFF;
        l.m_animations[0].animCommandCount = 1;
      },
      "Index addition causes overflow"},
    {"transition range beyond 16 bits",
      [](AnimationLevel& l)
      {
        // 0xFFFE + 2 also reaches 0x10000.
        l.m_animations[0].transitionsIndex = 0xFFFE;
        l.m_animations[0].transitionsCount = 2;
      },
      "Index addition causes overflow"},
    {"case range beyond 16 bits", [](AnimationLevel& l) { l.m_transitions[0].firstTransitionCase = 0xFFFF; },
      "Index addition causes overflow"},
  };
  for(const auto& c : throwing)
  {
    SCOPED_TRACE(c.name);
    AnimationLevel level;
    c.change(level);
    // Any std::exception is caught; only its message is compared.
    try
    {
      const AnimationTables tables{level};
      ADD_FAILURE() << "no exception";
    }
    catch(const std::exception& e)
    {
      EXPECT_EQ(std::string{e.what()}, c.message);
    }
  }

  // references past the lists and impossible frame ranges: the level is refused with what is wrong
  const std::vector<Case> refused{
    {"next animation beyond the list", [](AnimationLevel& l) { l.m_animations[2].nextAnimationIndex = 3; },
      "animation 2 continues with animation 3, past the 3 animations"},
    {"transitions beyond the records", [](AnimationLevel& l) { l.m_animations[0].transitionsCount = 3; },
      "animation 0 names transitions 0 to 2, past the 2 transitions"},
    {"cases beyond the list", [](AnimationLevel& l) { l.m_transitions[0].firstTransitionCase = 1; },
      "transition 0 names cases 1 to 2, past the 2 transition cases"},
    {"zero segment length", [](AnimationLevel& l) { l.m_animations[1].segmentLength = core::Frame{0}; },
      "animation 1 has 0 frames per keyframe"},
    {"first frame after last frame", [](AnimationLevel& l) { l.m_animations[1].firstFrame = core::Frame{4}; },
      "animation 1 ends at frame 3 before its first frame 4"},
  };
  // Each refused level throws runtime_error whose message names the record and the list it
  // overruns, or the bad frame range.
  for(const auto& c : refused)
  {
    SCOPED_TRACE(c.name);
    AnimationLevel level;
    c.change(level);
    testsupport::LogCapture log;
    try
    {
      const AnimationTables tables{level};
      ADD_FAILURE() << "no exception";
    }
    catch(const std::runtime_error& e)
    {
      EXPECT_EQ(std::string{e.what()}, c.message);
    }
  }
}

TEST(AnimationTables, KeyframeValidityCoversTheWholeRecord)
{
  AnimationLevel level;
  const AnimationTables tables{level};
  // isValid accepts a view only when it lies in these tables' own pose words.
  const auto words = std::span{tables.getPoseFrames()};
  const auto count = words.size(); // 25

  EXPECT_TRUE(tables.isValid(Keyframe{words}));
  EXPECT_TRUE(tables.isValid(Keyframe{words.subspan(12)}));
  EXPECT_FALSE(tables.isValid(Keyframe{}));
  // An empty view at the very end holds no header.
  EXPECT_FALSE(tables.isValid(Keyframe{words.subspan(count)}));
  // a header reaching one word past the end
  EXPECT_FALSE(tables.isValid(Keyframe{words.subspan(count - 9)}));
  // a record of other data, and a view cut short of the tables' end
  const std::vector<int16_t> foreign(tables.getPoseFrames());
  // The same values in a separate vector still fail, since the view does not lie in the tables'
  // words.
  EXPECT_FALSE(tables.isValid(Keyframe{std::span{foreign}}));
  EXPECT_FALSE(tables.isValid(Keyframe{words.first(12)}));

  // a header of no rotations ending exactly at the end, and one whose rotations lie past it
  level.m_poseFrames.assign(30, 0);
  const AnimationTables edge{level};
  // Words 20..29 are exactly one 10-word header, and its rotation count at word 29 is 0, so the
  // record ends at the data's end.
  EXPECT_TRUE(edge.isValid(Keyframe{std::span{edge.getPoseFrames()}.subspan(20)}));
  // Count 1 needs two more words, 30 and 31, beyond the 30 words.
  level.m_poseFrames[29] = 1;
  const AnimationTables rotationsBehind{level};
  EXPECT_FALSE(rotationsBehind.isValid(Keyframe{std::span{rotationsBehind.getPoseFrames()}.subspan(20)}));
}

TEST(AnimationTables, KeyframeStepsStayInsideThePoseData)
{
  // records of one rotation (12 words): the second ends at word 24 with one spare word behind it, so a step past
  // it would read a header from beyond the data
  const AnimationLevel level;
  const AnimationTables tables{level};
  const auto first = tables.getAnimation(0).frames;
  ASSERT_TRUE(first.isComplete());
  // next() moves one 12-word record on, to word 12, leaving 13 words: that record and the spare
  // word.
  const auto last = first.next();
  EXPECT_EQ(last.remainingWords().size(), 13u);

  // Failed contract checks write to the log, so their output is captured.
  testsupport::LogCapture log;
  // A header at word 24 would need words 24..33, but only one word remains.
  EXPECT_THROW((void)last.next(), gsl_lite::fail_fast);
  // Two records on reaches the same missing header.
  EXPECT_THROW((void)first.advance(2), gsl_lite::fail_fast);
  EXPECT_EQ(first.advance(1), last);

  // a record whose rotation count reaches past the data: neither stepping on nor reading its rotations
  AnimationLevel cut;
  // Record two's rotation count becomes 200, claiming 400 rotation words the data lack.
  cut.m_poseFrames[21] = 200;
  const AnimationTables cutTables{cut};
  const auto truncated = cutTables.getAnimation(1).frames;
  EXPECT_FALSE(truncated.isComplete());
  EXPECT_FALSE(cutTables.isValid(truncated));
  EXPECT_THROW((void)truncated.next(), gsl_lite::fail_fast);
  // Rotation 1 would need words 24 and 25, and word 25 lies past the data.
  EXPECT_THROW((void)truncated.packedRotation(1), gsl_lite::fail_fast);
  // a view shorter than a header
  const Keyframe stub{std::span{cutTables.getPoseFrames()}.last(3)};
  EXPECT_THROW((void)stub.numValues(), gsl_lite::fail_fast);
  // Even box word 0, inside the three words, is refused: the accessors need a whole header.
  EXPECT_THROW((void)stub.boxValue(0), gsl_lite::fail_fast);
}

TEST(AnimationTables, KeyframeRecordFields)
{
  const AnimationLevel level;
  const AnimationTables tables{level};
  const auto first = tables.getAnimation(0).frames;
  // Box words are read as min and max pairs for x, y and z.
  EXPECT_EQ(first.getBoundingBox(), (core::BoundingBox{{core::Length{-10}, core::Length{10}},
                                      {core::Length{-20}, core::Length{20}}, {core::Length{-30}, core::Length{30}}}));
  // Position value 2 is the ninth word of the record, 3.
  EXPECT_EQ(first.positionValue(2), 3);
  EXPECT_EQ(first.numValues(), 1);
  // the first word is the low half
  EXPECT_EQ(first.packedRotation(0), 0x10000100u);
  // next() from record one equals animation 1's frames, since both view word 12 onward.
  EXPECT_EQ(first.next(), tables.getAnimation(1).frames);
  EXPECT_EQ(first.advance(1), first.next());
  // advance(0) returns the same view.
  EXPECT_EQ(first.advance(0), first);

  // a following record with another rotation count is refused
  AnimationLevel mixed;
  // Record two now claims two rotations, 14 words ending at word 26.
  mixed.m_poseFrames[21] = 2;
  mixed.m_poseFrames.resize(30); // the record of two rotations lies inside the data
  const AnimationTables mixedTables{mixed};
  ASSERT_TRUE(mixedTables.getAnimation(1).frames.isComplete());
  testsupport::LogCapture log;
  // Stepping from a one-rotation record onto a two-rotation one fails the check, and the log names
  // numValues.
  EXPECT_THROW((void)mixedTables.getAnimation(0).frames.next(), gsl_lite::fail_fast);
  EXPECT_TRUE(log.contains("numValues")) << "refused for its rotation count";
}

TEST(AnimationTables, SampleLevelPlayerAnimation)
{
  using namespace testsupport::levelfile;
  // A fresh temporary directory holds the generated level file.
  const auto dir = testsupport::freshTempDir("qe-animation-sample");
  const auto path = saveLevel(dir, "SAMPLE.PHD", makeSampleLevel(Generation::Qx1), Generation::Qx1);
  // The loader gets only the path and Game::Unknown; a null result ends the test before loading.
  const auto level = loader::file::level::Level::createLoader(path, loader::file::level::Game::Unknown);
  ASSERT_NE(level, nullptr);
  // The tables read the level's lists, so the file data must be loaded first.
  level->loadFileData();

  const AnimationTables tables{*level};
  ASSERT_EQ(tables.getAnimations().size(), 1u);
  const auto& anim = tables.getAnimation(0);
  EXPECT_TRUE(tables.isValid(anim.frames));
  // The sample's single animation continues with itself, and its one case also targets it.
  EXPECT_EQ(anim.nextAnimation, &anim);
  ASSERT_EQ(anim.transitions.size(), 1u);
  ASSERT_EQ(anim.transitions[0].transitionCases.size(), 1u);
  EXPECT_EQ(anim.transitions[0].transitionCases[0].targetAnimation, &anim);
  EXPECT_EQ(tables.getAnimCommands(), level->m_animCommands);
}
} // namespace

namespace
{
TEST(AnimationTables, AnimationsWhoseFramesLackKeyframesAreFound)
{
  // frames 0 .. 2 at two frames per keyframe use keyframes 0 and 1; a single frame uses one
  const auto brokenAnimation = [](const std::function<void(AnimationLevel&)>& change)
  {
    AnimationLevel level;
    level.m_animations[0].lastFrame = core::Frame{2};
    level.m_animations[1].lastFrame = core::Frame{0};
    level.m_animations[2].lastFrame = core::Frame{0};
    change(level);
    testsupport::LogCapture log;
    const AnimationTables tables{level};
    return engine::world::findAnimationsWithoutKeyframes(tables);
  };
  using Found = std::vector<std::size_t>;
  // The unchanged level reports nothing.
  EXPECT_EQ(brokenAnimation([](AnimationLevel&) {}), Found{});
  // frame 1 of animation 1 lies between its keyframe (the last record) and one after it that the data lack
  EXPECT_EQ(brokenAnimation([](AnimationLevel& l) { l.m_animations[1].lastFrame = core::Frame{1}; }), Found{1});
  // the second record with no rotations: a whole record, but not one of animation 0's bones
  EXPECT_EQ(brokenAnimation([](AnimationLevel& l) { l.m_poseFrames[21] = 0; }), Found{0});
  // a keyframe offset past the data
  EXPECT_EQ(brokenAnimation([](AnimationLevel& l) { l.m_animations[2].poseDataOffset = 50; }), Found{2});
  // every broken animation, in index order
  EXPECT_EQ(brokenAnimation(
              [](AnimationLevel& l)
              {
                // Two separate faults give both indices, sorted.
                l.m_animations[1].lastFrame = core::Frame{1};
                l.m_animations[2].poseDataOffset = 50;
              }),
    (Found{1, 2}));
}
} // namespace
