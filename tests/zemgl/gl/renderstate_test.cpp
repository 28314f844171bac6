// The render state: merging, and that applying sends exactly the settings that differ from GL's state.
#include "glcalls.h"
#include "glfixture.h"
#include "zemgl/gl/renderstate.h"

#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>

namespace
{
using gl::RenderState;
using gltest::call;
using gltest::GlCallLog;
using RenderStateTest = gltest::GlTest;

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
  EXPECT_EQ(merged.getBlend(1), true) << "entries the other lacks stay";
  EXPECT_EQ(merged.getBlend(3), true);
  EXPECT_EQ(merged.getViewport(), glm::ivec2(10, 20));
  EXPECT_FALSE(merged.getProgram().has_value()) << "the program is never merged";

  RenderState unchanged = base;
  unchanged.merge(RenderState{});
  EXPECT_EQ(unchanged, base) << "merging an empty state changes nothing";
  RenderState programOnly;
  programOnly.setProgram(3);
  unchanged.merge(programOnly);
  EXPECT_EQ(unchanged, base) << "nor does merging one that holds only a program";

  // Settings a state got by merging, and copies of it, pass on to the next merge.
  RenderState relay;
  relay.merge(other);
  const RenderState copy = relay;
  RenderState passedOn = base;
  passedOn.merge(copy);
  EXPECT_EQ(passedOn, merged);

  EXPECT_THROW(base.setBlend(8, true), std::out_of_range);
}

TEST_F(RenderStateTest, ResetSendsEveryDefaultOnceAndRepeatedAppliesSendNothing)
{
  GlCallLog log;
  RenderState::resetWantedState();
  // 8 blend switches, 8 blend functions, 13 single settings (scissor region waits for a viewport).
  EXPECT_EQ(log.calls().size(), 8u + 8u + 13u) << testing::PrintToString(log.calls());
  EXPECT_EQ(log.calls("glBlendFuncSeparatei").front(),
    call("glBlendFuncSeparatei", 0u, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
  EXPECT_EQ(log.calls("glPolygonOffset"), std::vector<std::string>{call("glPolygonOffset", 0.0f, 0.0f)});

  log.clear();
  RenderState::applyWantedState();
  RenderState::getDefaults().apply();
  EXPECT_TRUE(log.calls().empty()) << testing::PrintToString(log.calls());

  // What was sent can be merged on like any state.
  RenderState sent;
  sent.merge(RenderState::getCurrentState());
  EXPECT_EQ(sent.getDepthTest(), true);
  EXPECT_EQ(sent.getBlend(7), false);
}

TEST_F(RenderStateTest, SendsOnlyTheSettingsThatChanged)
{
  GlCallLog log;
  RenderState state;
  state.setBlend(3, true);
  state.apply();
  EXPECT_EQ(log.calls(), std::vector<std::string>{call("glEnablei", GL_BLEND, 3u)});

  log.clear();
  auto& wanted = RenderState::getWantedState();
  wanted.setDepthFunction(gl::api::DepthFunction::Lequal);
  wanted.setCullFace(false);
  wanted.setLineWidth(1.0f);
  RenderState::applyWantedState();
  EXPECT_EQ(log.calls(), (std::vector<std::string>{call("glDisablei", GL_BLEND, 3u), call("glDisable", GL_CULL_FACE),
                           call("glDepthFunc", GL_LEQUAL)}))
    << "the explicit blend state differed from the wanted one; the unchanged line width is not sent";
}

TEST_F(RenderStateTest, ScissorRegionFollowsTheViewport)
{
  GlCallLog log;
  auto& wanted = RenderState::getWantedState();
  wanted.setScissorRegion({-1, -1}, {2, 2});
  RenderState::applyWantedState();
  EXPECT_TRUE(log.calls("glScissor").empty()) << "no viewport known yet";

  wanted.setViewport({1280, 800});
  RenderState::applyWantedState();
  EXPECT_EQ(log.calls("glScissor"), std::vector<std::string>{call("glScissor", 0, 0, 1280, 800)});

  log.clear();
  wanted.setViewport({640, 400});
  RenderState::applyWantedState();
  EXPECT_EQ(
    log.calls(), (std::vector<std::string>{call("glViewport", 0, 0, 640, 400), call("glScissor", 0, 0, 640, 400)}));

  log.clear();
  wanted.setScissorRegion({0, -0.5f}, {0.5f, 1.0f});
  RenderState::applyWantedState();
  // x = floor(1 * 640 / 2), y = floor(0.5 * 400 / 2), width = ceil(640 * 0.25), height = ceil(400 * 0.5)
  EXPECT_EQ(log.calls(), std::vector<std::string>{call("glScissor", 320, 100, 160, 200)});
}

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
  EXPECT_EQ(log.calls(),
    (std::vector<std::string>{call("glDisable", GL_POLYGON_OFFSET_FILL), call("glPolygonOffset", 0.0f, 0.0f)}));

  log.clear();
  RenderState offsetOnly;
  offsetOnly.setPolygonOffset(1.0f, 1.0f);
  EXPECT_THROW(offsetOnly.apply(), gsl_lite::fail_fast);
  RenderState fillOnly;
  fillOnly.setPolygonOffsetFill(true);
  EXPECT_THROW(fillOnly.apply(), gsl_lite::fail_fast);

  RenderState neither;
  neither.setDepthTest(false);
  EXPECT_NO_THROW(neither.apply()) << "a state without the pair leaves it alone";
}
} // namespace
