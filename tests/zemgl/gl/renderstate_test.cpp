// The render state: merging, and that applying sends exactly the settings that differ from GL's state.
#include "glcalls.h"
#include "glfixture.h"
#include "zemgl/gl/renderstate.h"

#include <functional>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace
{
using gl::RenderState;
using gltest::call;
using gltest::GlCallLog;
using RenderStateTest = gltest::GlTest;
using gl::api::BlendingFactor;

// One setting: set(state, false) stores the value GL has after the defaults and a viewport of 8 x 4, set(state,
// true) another; changed lists the calls that switching to the other value sends.
struct Setting
{
  // Printed by SCOPED_TRACE in both loops, so a failure names the setting it came from.
  std::string name;
  // Called with false, it must give exactly the value GL holds after resetWantedState and an
  // applied 8 x 4 viewport, because EachSettingIsSentOnlyWhenItDiffersFromGl expects no call for
  // it; called with true, it gives a value that differs.
  std::function<void(RenderState&, bool)> set;
  // The exact call strings, in the order apply sends them, compared as a whole against the
  // GlCallLog.
  std::vector<std::string> changed;
};

// Both the merge test and the apply test walk this table, so every entry has to hold for both: the
// true value must differ from the false one, and the false value must be held and differ from an
// empty state.
std::vector<Setting> settings()
{
  // Adapts a bool setter so that false gives the default and true gives its opposite; for cull
  // face (default true), other = false calls setCullFace(true) and other = true calls
  // setCullFace(false), which sends glDisable(GL_CULL_FACE).
  const auto flag = [](void (RenderState::*setter)(bool), bool defaultValue)
  {
    return [setter, defaultValue](RenderState& s, bool other) { (s.*setter)(other != defaultValue); };
  };
  return {
    // A new viewport re-sends the (default, empty) scissor region scaled to it.
    {"viewport", [](RenderState& s, bool other) { s.setViewport(other ? glm::ivec2{32, 16} : glm::ivec2{8, 4}); },
      {call("glViewport", 0, 0, 32, 16), call("glScissor", 16, 8, 0, 0)}},
    {"cull face", flag(&RenderState::setCullFace, true), {call("glDisable", GL_CULL_FACE)}},
    {"depth test", flag(&RenderState::setDepthTest, true), {call("glDisable", GL_DEPTH_TEST)}},
    {"depth write", flag(&RenderState::setDepthWrite, true), {call("glDepthMask", GL_FALSE)}},
    {"depth clamp", flag(&RenderState::setDepthClamp, false), {call("glEnable", GL_DEPTH_CLAMP)}},
    {"colour write", flag(&RenderState::setColorWrite, true),
      {call("glColorMask", GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE)}},
    {"depth function",
      [](RenderState& s, bool other)
      { s.setDepthFunction(other ? gl::api::DepthFunction::Gequal : gl::api::DepthFunction::Less); },
      {call("glDepthFunc", GL_GEQUAL)}},
    {"blend 5", [](RenderState& s, bool other) { s.setBlend(5, other); }, {call("glEnablei", GL_BLEND, 5u)}},
    {"blend factors 6",
      [](RenderState& s, bool other)
      {
        // The setter takes its factors in a different order from the GL call: One, Zero, DstColor,
        // OneMinusConstantAlpha is sent as GL_ONE, GL_DST_COLOR, GL_ZERO,
        // GL_ONE_MINUS_CONSTANT_ALPHA. So the false value SrcAlpha, SrcAlpha, OneMinusSrcAlpha,
        // OneMinusSrcAlpha matches the reset call of GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
        // GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA.
        if(other)
          s.setBlendFactors(6, BlendingFactor::One, BlendingFactor::Zero, BlendingFactor::DstColor,
            BlendingFactor::OneMinusConstantAlpha);
        else
          s.setBlendFactors(6, BlendingFactor::SrcAlpha, BlendingFactor::SrcAlpha, BlendingFactor::OneMinusSrcAlpha,
            BlendingFactor::OneMinusSrcAlpha);
      },
      {call("glBlendFuncSeparatei", 6u, GL_ONE, GL_DST_COLOR, GL_ZERO, GL_ONE_MINUS_CONSTANT_ALPHA)}},
    {"cull face side",
      [](RenderState& s, bool other)
      { s.setCullFaceSide(other ? gl::api::CullFaceMode::Front : gl::api::CullFaceMode::Back); },
      {call("glCullFace", GL_FRONT)}},
    {"front face",
      [](RenderState& s, bool other)
      { s.setFrontFace(other ? gl::api::FrontFaceDirection::Ccw : gl::api::FrontFaceDirection::Cw); },
      {call("glFrontFace", GL_CCW)}},
    {"line width", [](RenderState& s, bool other) { s.setLineWidth(other ? 2.0f : 1.0f); },
      {call("glLineWidth", 2.0f)}},
    {"line smooth", flag(&RenderState::setLineSmooth, true), {call("glDisable", GL_LINE_SMOOTH)}},
    {"scissor test", flag(&RenderState::setScissorTest, false), {call("glEnable", GL_SCISSOR_TEST)}},
    {"scissor region",
      [](RenderState& s, bool other)
      {
        // The scissor maps NDC to pixels as x = floor((px + 1) * w / 2) and width = ceil(sx * w /
        // 2). In the 8 x 4 viewport, (-1, -1) with size (1, 2) gives x = 0, y = 0, width = ceil(1
        // * 8 / 2) = 4 and height = ceil(2 * 4 / 2) = 4. For the viewport entry, the empty region
        // at 32 x 16 gives (16, 8, 0, 0).
        if(other)
          s.setScissorRegion({-1.0f, -1.0f}, {1.0f, 2.0f});
        else
          s.setScissorRegion({0.0f, 0.0f}, {0.0f, 0.0f});
      },
      {call("glScissor", 0, 0, 4, 4)}},
    {"polygon offset fill", flag(&RenderState::setPolygonOffsetFill, false),
      {call("glEnable", GL_POLYGON_OFFSET_FILL), call("glPolygonOffset", 0.0f, 0.0f)}},
    {"program point size", flag(&RenderState::setProgramPointSize, false), {call("glEnable", GL_PROGRAM_POINT_SIZE)}},
    // -0 equals the default 0 as a float: nothing to send.
    {"polygon offset (with its fill flag)",
      [](RenderState& s, bool other)
      {
        // The fill flag is set together with the offset, because apply fails when a state holds
        // only one of the pair (see PolygonOffsetTravelsWithItsFillFlag).
        s.setPolygonOffsetFill(other);
        s.setPolygonOffset(other ? 1.0f : -0.0f, other ? 2.0f : 0.0f);
      },
      {call("glEnable", GL_POLYGON_OFFSET_FILL), call("glPolygonOffset", 1.0f, 2.0f)}},
  };
}

// Checks that merge takes every held setting from the other state, keeps the settings the other
// lacks, and changes nothing else.
TEST(RenderStateMerge, EverySettingIsTakenFromTheOtherStateAndOnlyWhenHeld)
{
  const auto all = settings();
  // everything holds every setting at its false value; it is the background against which one
  // setting at a time is changed.
  RenderState everything;
  for(const auto& setting : all)
    setting.set(everything, false);

  for(const auto& setting : all)
  {
    SCOPED_TRACE(setting.name);
    RenderState mine;
    setting.set(mine, false);
    RenderState theirs;
    setting.set(theirs, true);
    // These are preconditions on the table itself: the two values must differ, and the false value
    // must actually be held.
    EXPECT_NE(mine, theirs);
    EXPECT_NE(mine, RenderState{});

    RenderState merged = mine;
    merged.merge(theirs);
    EXPECT_EQ(merged, theirs);
    // An empty state holds nothing, so merging it must leave every held value in place.
    merged.merge(RenderState{});
    EXPECT_EQ(merged, theirs) << "a setting the other lacks stays";

    RenderState fresh;
    fresh.merge(theirs);
    EXPECT_EQ(fresh, theirs) << "a setting this state lacks is taken";

    // Among all other settings, only this one's changes.
    RenderState expected = everything;
    // expected is everything with only this setting switched; the polygon offset entry switches
    // both its fill flag and its offset.
    setting.set(expected, true);
    RenderState mergedOverAll = everything;
    mergedOverAll.merge(theirs);
    EXPECT_EQ(mergedOverAll, expected);
    // merge order decides the winner: the state passed in overrides the receiver for each setting
    // that both hold.
    RenderState mergedUnder = theirs;
    mergedUnder.merge(everything);
    EXPECT_EQ(mergedUnder, everything) << "everything's value wins when merged last";
  }
}

// Extreme values are stored and read back unchanged: a negative viewport height, the largest
// program name and blend index 7. Index 8 throws.
TEST(RenderStateMerge, ValuesSurviveStorage)
{
  RenderState s;
  s.setViewport({1280, -3});
  s.setProgram(std::numeric_limits<uint32_t>::max());
  s.setDepthFunction(gl::api::DepthFunction::Notequal);
  s.setBlendFactors(7, BlendingFactor::OneMinusConstantColor, BlendingFactor::SrcAlphaSaturate, BlendingFactor::Zero,
    BlendingFactor::One);
  s.setCullFaceSide(gl::api::CullFaceMode::FrontAndBack);
  s.setFrontFace(gl::api::FrontFaceDirection::Cw);
  s.setLineWidth(0.25f);
  s.setScissorRegion({-0.5f, 0.25f}, {1.5f, 0.75f});
  s.setPolygonOffset(-1.0f, -2.0f);
  // Index 7 holds true and index 6 holds false, while index 0 holds nothing; held false and not
  // held are different states.
  s.setBlend(7, true);
  s.setBlend(6, false);
  EXPECT_EQ(s.getViewport(), glm::ivec2(1280, -3));
  EXPECT_EQ(s.getProgram(), std::numeric_limits<uint32_t>::max());
  EXPECT_EQ(s.getDepthFunction(), gl::api::DepthFunction::Notequal);
  EXPECT_EQ(s.getBlendFactors(7), (RenderState::BlendFactors{BlendingFactor::OneMinusConstantColor,
                                    BlendingFactor::SrcAlphaSaturate, BlendingFactor::Zero, BlendingFactor::One}));
  // Index 6 has only a blend switch, so its factors stay unheld: the two per-index settings are
  // stored apart.
  EXPECT_FALSE(s.getBlendFactors(6).has_value());
  EXPECT_EQ(s.getCullFaceSide(), gl::api::CullFaceMode::FrontAndBack);
  EXPECT_EQ(s.getFrontFace(), gl::api::FrontFaceDirection::Cw);
  EXPECT_EQ(s.getLineWidth(), 0.25f);
  EXPECT_EQ(s.getScissorRegion(), (RenderState::ScissorRegion{{-0.5f, 0.25f}, {1.5f, 0.75f}}));
  EXPECT_EQ(s.getPolygonOffset(), (RenderState::PolygonOffset{-1.0f, -2.0f}));
  EXPECT_EQ(s.getBlend(7), true);
  EXPECT_EQ(s.getBlend(6), false);
  EXPECT_FALSE(s.getBlend(0).has_value());
  EXPECT_FALSE(s.getDepthTest().has_value());
  // The valid blend indices are 0 to 7, which matches the 8 blend switches and 8 blend functions
  // that reset sends.
  EXPECT_THROW(static_cast<void>(s.getBlendFactors(8)), std::out_of_range);

  // Settings that change back are held with their new value.
  s.setBlend(7, false);
  // Switching a setting back stores the new value; it does not drop the setting from the state.
  EXPECT_EQ(s.getBlend(7), false);

  // Floats compare as floats: -0 equals 0, NaN equals nothing.
  RenderState zero;
  zero.setLineWidth(0.0f);
  RenderState negativeZero;
  negativeZero.setLineWidth(-0.0f);
  EXPECT_EQ(zero, negativeZero);
  RenderState nan;
  nan.setPolygonOffset(std::numeric_limits<float>::quiet_NaN(), 0.0f);
  // Equality compares the floats themselves, so a state holding NaN is not equal even to itself.
  EXPECT_NE(nan, nan);
}

// merge copies the held settings but leaves the program as it is in the receiver.
TEST(RenderStateMerge, TakesHeldSettingsButNeverTheProgram)
{
  RenderState base;
  base.setDepthTest(true);
  base.setBlend(1, true);
  base.setViewport({10, 20});

  RenderState other;
  other.setDepthTest(false);
  other.setBlend(3, true);
  other.setProgram(7);

  RenderState merged = base;
  merged.merge(other);
  EXPECT_EQ(merged.getDepthTest(), false);
  // Blend switches merge per index: index 1 from base stays, and index 3 from other is added.
  EXPECT_EQ(merged.getBlend(1), true) << "entries the other lacks stay";
  EXPECT_EQ(merged.getBlend(3), true);
  EXPECT_EQ(merged.getViewport(), glm::ivec2(10, 20));
  EXPECT_FALSE(merged.getProgram().has_value()) << "the program is never merged";

  RenderState unchanged = base;
  unchanged.merge(RenderState{});
  EXPECT_EQ(unchanged, base) << "merging an empty state changes nothing";
  RenderState programOnly;
  programOnly.setProgram(3);
  // A state that holds only a program has nothing to merge.
  unchanged.merge(programOnly);
  EXPECT_EQ(unchanged, base) << "nor does merging one that holds only a program";

  // Settings a state got by merging, and copies of it, pass on to the next merge.
  RenderState relay;
  // relay starts empty, so after the merge it holds exactly other's settings; merging its copy
  // into base must give the same result as merging other directly.
  relay.merge(other);
  const RenderState copy = relay;
  RenderState passedOn = base;
  passedOn.merge(copy);
  EXPECT_EQ(passedOn, merged);

  // Like the getters, the setter rejects index 8 with std::out_of_range.
  EXPECT_THROW(base.setBlend(8, true), std::out_of_range);
}

// resetWantedState sends every default once and fills the cache, so later applies of the same
// values send nothing.
TEST_F(RenderStateTest, ResetSendsEveryDefaultOnceAndRepeatedAppliesSendNothing)
{
  GlCallLog log;
  RenderState::resetWantedState();
  // 8 blend switches, 8 blend functions, 14 single settings (scissor region waits for a viewport).
  EXPECT_EQ(log.calls().size(), 8u + 8u + 14u) << testing::PrintToString(log.calls());
  // Only the first blend function call is checked; it is the one for index 0.
  EXPECT_EQ(log.calls("glBlendFuncSeparatei").front(),
    call("glBlendFuncSeparatei", 0u, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
  // The polygon offset is sent once, with zeros, at reset.
  EXPECT_EQ(log.calls("glPolygonOffset"), std::vector<std::string>{call("glPolygonOffset", 0.0f, 0.0f)});

  log.clear();
  // Both the wanted state and the defaults now equal the cache, so neither sends a call.
  RenderState::applyWantedState();
  RenderState::getDefaults().apply();
  EXPECT_TRUE(log.calls().empty()) << testing::PrintToString(log.calls());

  // What was sent can be merged on like any state.
  RenderState sent;
  // getCurrentState is the cache of what was last sent, and it merges like any other state.
  sent.merge(RenderState::getCurrentState());
  EXPECT_EQ(sent.getDepthTest(), true);
  EXPECT_EQ(sent.getBlend(7), false);
}

// For each table entry, checks that the false value sends nothing, the true value sends exactly
// its changed calls, and a repeat apply sends nothing.
TEST_F(RenderStateTest, EachSettingIsSentOnlyWhenItDiffersFromGl)
{
  for(const auto& setting : settings())
  {
    SCOPED_TRACE(setting.name);
    RenderState::resetWantedState();
    auto& wanted = RenderState::getWantedState();
    // The viewport is applied before the log exists, so the glViewport and glScissor calls it
    // causes are not counted against the setting.
    wanted.setViewport({8, 4});
    RenderState::applyWantedState();
    GlCallLog log;
    setting.set(wanted, false);
    RenderState::applyWantedState();
    EXPECT_EQ(log.calls(), std::vector<std::string>{}) << "the value GL has already";

    setting.set(wanted, true);
    RenderState::applyWantedState();
    EXPECT_EQ(log.calls(), setting.changed);
    // After applying, the cache must hold every value the wanted state holds, not only the ones
    // that were sent.
    EXPECT_EQ(RenderState::getCurrentState(), wanted) << "the cache holds what was sent";

    log.clear();
    RenderState::applyWantedState();
    EXPECT_EQ(log.calls(), std::vector<std::string>{});
  }
}

// Checks that apply and applyWantedState send only the settings that differ from the cache.
TEST_F(RenderStateTest, SendsOnlyTheSettingsThatChanged)
{
  GlCallLog log;
  RenderState state;
  state.setBlend(3, true);
  // Calling apply on a plain state also compares it with the cache and updates the cache, so the
  // next wanted apply sees blend 3 as enabled.
  state.apply();
  EXPECT_EQ(log.calls(), std::vector<std::string>{call("glEnablei", GL_BLEND, 3u)});

  log.clear();
  auto& wanted = RenderState::getWantedState();
  wanted.setDepthFunction(gl::api::DepthFunction::Lequal);
  wanted.setCullFace(false);
  wanted.setLineWidth(1.0f);
  RenderState::applyWantedState();
  // The calls come in apply's own fixed order (blend, cull face, depth function), not in the order
  // the setters were called.
  EXPECT_EQ(log.calls(), (std::vector<std::string>{call("glDisablei", GL_BLEND, 3u), call("glDisable", GL_CULL_FACE),
                           call("glDepthFunc", GL_LEQUAL)}))
    << "the explicit blend state differed from the wanted one; the unchanged line width is not sent";
}

// The scissor region is stored in NDC and only turned into pixels once a viewport is known; each
// later viewport change sends it again.
TEST_F(RenderStateTest, ScissorRegionFollowsTheViewport)
{
  GlCallLog log;
  auto& wanted = RenderState::getWantedState();
  wanted.setScissorRegion({-1, -1}, {2, 2});
  RenderState::applyWantedState();
  EXPECT_TRUE(log.calls("glScissor").empty()) << "no viewport known yet";

  wanted.setViewport({1280, 800});
  RenderState::applyWantedState();
  // At 1280 x 800, (-1, -1) with size (2, 2) covers the whole viewport: x = floor(0 * 1280 / 2) =
  // 0 and width = ceil(2 * 1280 / 2) = 1280.
  EXPECT_EQ(log.calls("glScissor"), std::vector<std::string>{call("glScissor", 0, 0, 1280, 800)});

  log.clear();
  wanted.setViewport({640, 400});
  RenderState::applyWantedState();
  // glViewport comes before glScissor, because the scissor is rescaled to the new viewport.
  EXPECT_EQ(
    log.calls(), (std::vector<std::string>{call("glViewport", 0, 0, 640, 400), call("glScissor", 0, 0, 640, 400)}));

  log.clear();
  wanted.setScissorRegion({0, -0.5f}, {0.5f, 1.0f});
  RenderState::applyWantedState();
  // x = floor(1 * 640 / 2), y = floor(0.5 * 400 / 2), width = ceil(640 * 0.25), height = ceil(400 * 0.5)
  EXPECT_EQ(log.calls(), std::vector<std::string>{call("glScissor", 320, 100, 160, 200)});
}

// Checks that the fill flag and the offset are always sent and checked as a pair.
TEST_F(RenderStateTest, PolygonOffsetTravelsWithItsFillFlag)
{
  GlCallLog log;
  auto& wanted = RenderState::getWantedState();
  wanted.setPolygonOffsetFill(true);
  wanted.setPolygonOffset(2.0f, 4.0f);
  RenderState::applyWantedState();
  EXPECT_EQ(log.calls(),
    (std::vector<std::string>{call("glEnable", GL_POLYGON_OFFSET_FILL), call("glPolygonOffset", 2.0f, 4.0f)}));

  log.clear();
  wanted.setPolygonOffsetFill(false);
  RenderState::applyWantedState();
  // Disabling the fill flag also resends the offset as zeros, even though the wanted state still
  // holds 2, 4.
  EXPECT_EQ(log.calls(),
    (std::vector<std::string>{call("glDisable", GL_POLYGON_OFFSET_FILL), call("glPolygonOffset", 0.0f, 0.0f)}));

  log.clear();
  RenderState offsetOnly;
  offsetOnly.setPolygonOffset(1.0f, 1.0f);
  // A state holding only one of the pair fails a gsl_lite check on apply.
  EXPECT_THROW(offsetOnly.apply(), gsl_lite::fail_fast);
  RenderState fillOnly;
  fillOnly.setPolygonOffsetFill(true);
  EXPECT_THROW(fillOnly.apply(), gsl_lite::fail_fast);

  // A state holding neither half of the pair applies without error.
  RenderState neither;
  neither.setDepthTest(false);
  EXPECT_NO_THROW(neither.apply()) << "a state without the pair leaves it alone";
}
} // namespace
