// Remote co-op ghosts with a GL context: ghosts made, posed and pruned by id from the client's states, malformed
// records skipped, name labels shown and hidden, a ghost that a local co-op server sends, and thousands of ghosts made
// and dropped.
#include "engine/ghosting/ghostmodel.h"
#include "engine/ghostmanager.h"
#include "engine/remoteghosts.h"
#include "ghostlevel.h"
#include "network/testserver.h"
#include "network/wispencoopclient.h"
#include "render/scene/mesh.h"
#include "shared/scopedenvironment.h"
#include "support/buildpaths.h"
#include "support/logcapture.h"
#include "zemgl/gl/glfixture.h"
#include "zemgl/gl/renderstate.h"
#include "zemgl/gl/rendersupport.h"
#include "zemgl/gl/sampler.h"
#include "zemgl/gl/texture.h"
#include "zemgl/gl/texturehandle.h"

#include <algorithm>
#include <array>
#include <glad/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace
{
using ghostleveltest::playerFrame;
using ghostleveltest::StandInLevel;
using ghostleveltest::stateRecord;
using States = network::WispenCoopClient::States;

const std::filesystem::path ghostFont{testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR") / "Roboto-Regular.ttf"};

class RemoteGhostsGl : public gltest::GlTest
{
protected:
  [[nodiscard]] glm::vec3 positionOf(std::uint64_t id) const
  {
    return glm::vec3{ghosts.m_remoteGhosts.at(id)->getLocalMatrix()[3]};
  }

  testsupport::TemporaryFolder folder;
  ghosttest::Materials materials{testsupport::buildPath("QE_SHADER_DIR")};
  StandInLevel level{materials.manager(), ghosttest::levelMeshes(3), 2, ghostFont};
  engine::GhostManager ghosts{folder.path() / "LEVEL2.rec", level, true};
};

TEST_F(RemoteGhostsGl, GhostsAreMadePosedAndPrunedByIdWithTheirNameLabels)
{
  const auto five = stateRecord(playerFrame({10, 0, 0}, 1), {255, 0, 0}, "Bob");
  const auto three = stateRecord(playerFrame({20, 0, 0}, 0), {0, 255, 0}, "Al");
  engine::updateRemoteGhosts(level, ghosts, States{{5, five}, {3, three}, {7, {}}});
  ASSERT_EQ(ghosts.m_remoteGhosts.size(), 2u);
  EXPECT_EQ(positionOf(5), (glm::vec3{10, 0, 0}));
  EXPECT_EQ(ghosts.m_remoteGhosts.at(5)->getParent(), level.getRooms()[1].node);
  EXPECT_EQ(ghosts.m_remoteGhosts.at(3)->getParent(), level.getRooms()[0].node);
  const auto& children = ghosts.m_remoteGhosts.at(5)->getChildren();
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0]->getName(), "ghost-name");
  EXPECT_EQ(glm::vec3{children[0]->getLocalMatrix()[3]}, (glm::vec3{0, 762, 0}));
  EXPECT_NE(children[0]->getRenderable(), nullptr);
  // drawn with the ghosts, back to front among them, not with the translucent things before them
  EXPECT_EQ(children[0]->getRenderOrder(), engine::ghosting::GhostModel::TranslucentRenderOrder);
  ghosts.setRemoteNamesVisible(false);
  EXPECT_FALSE(children[0]->isVisible());
  ghosts.setRemoteNamesVisible(true);
  EXPECT_TRUE(children[0]->isVisible());

  // an empty record keeps its ghost as it was; a moved one is posed again
  const auto model5 = ghosts.m_remoteGhosts.at(5);
  engine::updateRemoteGhosts(
    level, ghosts, States{{3, stateRecord(playerFrame({30, 0, 0}, 0), {0, 255, 0}, "Al")}, {5, {}}});
  EXPECT_EQ(ghosts.m_remoteGhosts.at(5), model5);
  EXPECT_EQ(positionOf(5), (glm::vec3{10, 0, 0}));
  EXPECT_EQ(positionOf(3), (glm::vec3{30, 0, 0}));

  // an id no longer listed is detached from its room and dropped
  engine::updateRemoteGhosts(level, ghosts, States{{3, three}});
  EXPECT_FALSE(ghosts.m_remoteGhosts.contains(5));
  EXPECT_EQ(model5->getParent(), nullptr);
  EXPECT_TRUE(level.getRooms()[1].node->getChildren().empty());
}

TEST_F(RemoteGhostsGl, MalformedRecordsAreSkippedWithAWarning)
{
  const auto good = stateRecord(playerFrame({10, 0, 0}, 0), {1, 2, 3}, "Bob");
  auto beyondMeshes = playerFrame({10, 0, 0}, 0);
  beyondMeshes.bones[2].meshIndex = 3;
  struct Case
  {
    const char* name;
    std::vector<std::uint8_t> record;
  };
  const Case cases[] = {
    {"ends inside the frame", {good.begin(), good.begin() + 50}},
    {"no colour", {good.begin(), good.begin() + 33 * 4}},
    {"name shorter than its length", {good.begin(), good.end() - 1}},
    {"a mesh beyond the level's", stateRecord(beyondMeshes, {1, 2, 3}, "Bob")},
  };
  engine::updateRemoteGhosts(level, ghosts, States{{1, good}});
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    testsupport::LogCapture log;
    EXPECT_NO_THROW(engine::updateRemoteGhosts(level, ghosts, States{{1, c.record}, {2, c.record}}));
    // a known ghost stays where it was, no ghost is made for a new id
    ASSERT_TRUE(ghosts.m_remoteGhosts.contains(1));
    EXPECT_EQ(positionOf(1), (glm::vec3{10, 0, 0}));
    EXPECT_FALSE(ghosts.m_remoteGhosts.contains(2));
    EXPECT_EQ(log.messages(boost::log::trivial::warning).size(), 2u);
  }
}

// A peer's state stays in the client until the next one arrives, and every frame pass reads the states.
TEST_F(RemoteGhostsGl, ARecordTakenAlreadyIsNeitherPosedNorWarnedAboutAgain)
{
  const auto good = stateRecord(playerFrame({10, 0, 0}, 1), {1, 2, 3}, "Bob");
  const std::vector<std::uint8_t> bad{good.begin(), good.begin() + 50};
  const auto warningsOf = [this](const States& states)
  {
    testsupport::LogCapture log;
    engine::updateRemoteGhosts(level, ghosts, states);
    return log.messages(boost::log::trivial::warning).size();
  };
  EXPECT_EQ(warningsOf(States{{1, good}, {2, bad}}), 1u);

  // moved and taken out of the scene by hand: the same record again does not pose it, but hangs it under its room
  const auto& model = *ghosts.m_remoteGhosts.at(1);
  ghosts.m_remoteGhosts.at(1)->setLocalMatrix(glm::translate(glm::mat4{1.0f}, glm::vec3{99, 0, 0}));
  render::scene::setParent(gsl_lite::make_not_null(ghosts.m_remoteGhosts.at(1)), nullptr);
  for(int pass = 0; pass < 3; ++pass)
    EXPECT_EQ(warningsOf(States{{1, good}, {2, bad}}), 0u);
  EXPECT_EQ(positionOf(1), (glm::vec3{99, 0, 0}));
  EXPECT_EQ(model.getParent(), level.getRooms()[1].node);
  EXPECT_FALSE(ghosts.m_remoteGhosts.contains(2));

  // another record is read: a malformed one warns again, a good one poses the ghost
  const std::vector<std::uint8_t> otherBad{good.begin(), good.begin() + 60};
  EXPECT_EQ(warningsOf(States{{1, stateRecord(playerFrame({20, 0, 0}, 1), {1, 2, 3}, "Bob")}, {2, otherBad}}), 1u);
  EXPECT_EQ(positionOf(1), (glm::vec3{20, 0, 0}));
  // an id that left and comes back is read afresh
  EXPECT_EQ(warningsOf(States{{1, good}}), 0u);
  EXPECT_EQ(warningsOf(States{{1, good}, {2, otherBad}}), 1u);
}

// A record that passes the parser but shows more vertices than one ghost mesh holds (here 100 bones of a mesh of
// 900) is skipped like a malformed one.
TEST_F(RemoteGhostsGl, ARecordTooLargeForOneMeshIsSkippedWithAWarning)
{
  auto meshes = ghosttest::levelMeshes(3);
  meshes.emplace_back(engine::world::Mesh{{}, core::Length{0},
    gsl_lite::make_not_null(std::make_shared<engine::world::RenderMeshData>(ghosttest::triangles(300)))});
  StandInLevel bigLevel{materials.manager(), std::move(meshes), 2, ghostFont};
  engine::updateRemoteGhosts(bigLevel, ghosts, States{{1, stateRecord(playerFrame({10, 0, 0}, 0), {1, 2, 3}, "Bob")}});

  auto huge = playerFrame({20, 0, 0}, 0);
  huge.bones.resize(100);
  for(auto& bone : huge.bones)
    bone = {glm::mat4{1.0f}, 3, true};
  const auto record = stateRecord(huge, {1, 2, 3}, "Eve");
  testsupport::LogCapture log;
  EXPECT_NO_THROW(engine::updateRemoteGhosts(bigLevel, ghosts, States{{1, record}, {2, record}}));
  ASSERT_TRUE(ghosts.m_remoteGhosts.contains(1));
  EXPECT_EQ(positionOf(1), (glm::vec3{10, 0, 0}));
  EXPECT_FALSE(ghosts.m_remoteGhosts.contains(2));
  const auto warnings = log.messages(boost::log::trivial::warning);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "Skipping remote ghost 1: malformed ghost state: a ghost frame of 90000 vertices, more than "
                         "the 65535 one mesh holds");
}

// Mesh 3 of this level holds 21,845 triangles, 3 vertices each: 65,535 vertices, one full ghost mesh.
StandInLevel levelWithAFullMesh(render::material::MaterialManager& manager)
{
  auto meshes = ghosttest::levelMeshes(3);
  meshes.emplace_back(engine::world::Mesh{{}, core::Length{0},
    gsl_lite::make_not_null(std::make_shared<engine::world::RenderMeshData>(ghosttest::triangles(21845)))});
  return StandInLevel{manager, std::move(meshes), 2, ghostFont};
}

// A frame at the position showing the full mesh 3 after that many hidden bones: with another count, the same
// vertices come from another bone, and are merged anew.
engine::ghosting::GhostFrame fullFrame(float x, std::size_t hiddenBones = 0)
{
  auto frame = playerFrame({x, 0, 0}, 0);
  frame.bones.assign(hiddenBones, {glm::mat4{1.0f}, 0, false});
  frame.bones.push_back({glm::mat4{1.0f}, 3, true});
  return frame;
}

// A pass merges one full mesh (65,535 vertices, the pass's limit); a later merge waits for the next pass without a
// warning, and that pass starts with it, so that a peer whose meshes change on every pass cannot hold another back.
TEST_F(RemoteGhostsGl, AMergeBeyondThePassLimitWaitsForTheNextPassWhichStartsWithIt)
{
  auto full = levelWithAFullMesh(materials.manager());
  const auto record = [](float x, std::size_t hiddenBones = 0)
  {
    return stateRecord(fullFrame(x, hiddenBones), {1, 2, 3}, "Eve");
  };
  const auto update = [&](const States& states)
  {
    testsupport::LogCapture log;
    engine::updateRemoteGhosts(full, ghosts, states);
    EXPECT_TRUE(log.messages(boost::log::trivial::warning).empty());
  };

  // a new ghost needs a merge: one of three is made per pass, in ascending id order
  const States three{{1, record(10)}, {2, record(20)}, {3, record(30)}};
  update(three);
  EXPECT_TRUE(ghosts.m_remoteGhosts.contains(1));
  EXPECT_FALSE(ghosts.m_remoteGhosts.contains(2));
  EXPECT_FALSE(ghosts.m_remoteGhosts.contains(3));
  update(three);
  EXPECT_TRUE(ghosts.m_remoteGhosts.contains(2));
  EXPECT_FALSE(ghosts.m_remoteGhosts.contains(3));
  update(three);
  ASSERT_TRUE(ghosts.m_remoteGhosts.contains(3));
  EXPECT_EQ(ghosts.m_remoteGhosts.at(3)->getVertexCount(), 65535u);

  // moving with the same meshes merges nothing: every ghost is posed in one pass
  update(States{{1, record(11)}, {2, record(21)}, {3, record(31)}});
  EXPECT_EQ(positionOf(1), (glm::vec3{11, 0, 0}));
  EXPECT_EQ(positionOf(2), (glm::vec3{21, 0, 0}));
  EXPECT_EQ(positionOf(3), (glm::vec3{31, 0, 0}));

  // ghosts 1 and 2 show their meshes through other bones on every pass: they take turns, 1 first
  for(std::size_t pass = 0; pass < 4; ++pass)
  {
    SCOPED_TRACE(pass);
    const auto x = static_cast<float>(100 * (pass + 1));
    update(States{{1, record(x + 1, pass + 1)}, {2, record(x + 2, pass + 1)}, {3, record(31)}});
    const auto moved = pass % 2 == 0 ? 1 : 2;
    const auto waited = 3 - moved;
    EXPECT_EQ(positionOf(moved), (glm::vec3{x + static_cast<float>(moved), 0, 0}));
    EXPECT_NE(positionOf(waited), (glm::vec3{x + static_cast<float>(waited), 0, 0}));
  }
}

// The co-op ghosts hold 16 x 65,536 = 1,048,576 vertices together: 16 ghosts of a full mesh (1,048,560) fit, a
// 17th would make 17 x 65,535 = 1,114,095 and is refused with a warning, once. A ghost that leaves makes room for the
// next record.
TEST_F(RemoteGhostsGl, ARecordBeyondWhatTheCoopGhostsHoldTogetherIsRefusedWithAWarning)
{
  auto full = levelWithAFullMesh(materials.manager());
  States states;
  for(std::uint64_t id = 1; id <= 17; ++id)
    states.emplace(id, stateRecord(fullFrame(static_cast<float>(id)), {1, 2, 3}, "Eve"));
  std::vector<std::string> warnings;
  // one merge per pass
  for(int pass = 0; pass < 17; ++pass)
  {
    testsupport::LogCapture log;
    engine::updateRemoteGhosts(full, ghosts, states);
    const auto messages = log.messages(boost::log::trivial::warning);
    warnings.insert(warnings.end(), messages.begin(), messages.end());
  }
  EXPECT_EQ(ghosts.m_remoteGhosts.size(), 16u);
  EXPECT_FALSE(ghosts.m_remoteGhosts.contains(17));
  EXPECT_EQ(warnings,
    std::vector<std::string>{"Skipping remote ghost 17: its meshes would make the co-op ghosts hold 1114095 vertices, "
                             "more than the 1048576 they hold together"});

  states.erase(1);
  states[17] = stateRecord(fullFrame(170), {1, 2, 3}, "Eve");
  testsupport::LogCapture log;
  engine::updateRemoteGhosts(full, ghosts, states);
  EXPECT_TRUE(log.messages(boost::log::trivial::warning).empty());
  ASSERT_TRUE(ghosts.m_remoteGhosts.contains(17));
  EXPECT_EQ(positionOf(17), (glm::vec3{170, 0, 0}));
}

TEST_F(RemoteGhostsGl, ALocalServersGhostAppears)
{
  networktest::TestServer server;
  network::NetworkConfig config;
  config.socket = server.address();
  config.username = "me";
  config.authToken = std::string(32, 'a');
  config.sessionId = std::string(32, 'b');
  config.color = {9, 8, 7};
  config.online = true;
  network::WispenCoopClient client{config, "qx1", "LEVEL2"};
  client.start();
  ASSERT_TRUE(server.accept());
  EXPECT_EQ(server.readU8(), 0); // Login
  EXPECT_EQ(server.readString(), "me");
  EXPECT_EQ(server.readString(), config.authToken);
  EXPECT_EQ(server.readString(), config.sessionId + "/qx1/LEVEL2");
  server.send(networktest::serverInfo(1, 65535));
  server.send(networktest::ghostState(42, stateRecord(playerFrame({64, 0, 0}, 1), {0, 0, 255}, "Zoe")));
  ASSERT_TRUE(networktest::waitUntil([&client] { return !client.getStates().empty(); }));

  engine::updateRemoteGhosts(level, ghosts, client);
  ASSERT_TRUE(ghosts.m_remoteGhosts.contains(42));
  EXPECT_EQ(positionOf(42), (glm::vec3{64, 0, 0}));
  EXPECT_EQ(ghosts.m_remoteGhosts.at(42)->getParent(), level.getRooms()[1].node);

  // the player's frame of a tick goes to the server as a state of the frame, colour and name
  const auto frame = playerFrame({1, 2, 3}, 0);
  ghosts.recordTick(level, frame, client);
  EXPECT_EQ(server.readU8(), 1); // State
  const auto record = server.readBlob();
  EXPECT_EQ(record, stateRecord(frame, {9, 8, 7}, "me"));
  EXPECT_EQ(level.ghostFrame, core::Frame{1});
}

// The live textures, samplers and texture handles of the process.
std::array<std::size_t, 3> liveTextures()
{
  return {gl::Texture::getLiveCount(), gl::Sampler::getLiveCount(), gl::getLiveTextureHandleCount()};
}

// The label's texture as its "u_texture" setter hands it to a program, each texel drawn to one pixel of a target of
// the label's size: the red channel, bottom row first.
std::vector<std::uint8_t> sampleLabel(const render::scene::Node& label)
{
  // one triangle over the target, wound clockwise as the default state wants a front face
  const auto program = gltest::makeProgram(
    "void main() { gl_Position = vec4(vec2(gl_VertexID >> 1, gl_VertexID & 1) * 4.0 - 1.0, 0.0, 1.0); }\n",
    R"(
layout(bindless_sampler) uniform sampler2D u_texture;
layout(location = 0) out vec4 out_color;
void main() { out_color = vec4(texture(u_texture, gl_FragCoord.xy / vec2(512.0, 128.0)).r, 0.0, 0.0, 1.0); }
)",
    "label-sampler");
  auto uniforms = program->getUniforms();
  const auto* setter = label.findUniformSetter("u_texture");
  if(uniforms.size() != 1 || setter == nullptr)
    return {};
  (*setter)(&label, *std::dynamic_pointer_cast<render::scene::Mesh>(label.getRenderable()), uniforms[0]);

  const auto target = gltest::makeColorTarget({512, 128});
  auto& wanted = gl::RenderState::getWantedState();
  wanted.merge(target.framebuffer->getRenderState());
  wanted.setProgram(program->getHandle());
  target.framebuffer->bind();
  gl::RenderState::applyWantedState();
  GLuint vertexArray = 0;
  glCreateVertexArrays(1, &vertexArray);
  glBindVertexArray(vertexArray);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glDeleteVertexArrays(1, &vertexArray);
  target.framebuffer->unbind();
  std::vector<std::uint8_t> red;
  for(const auto& pixel : gltest::readPixels(*target.texture))
    red.push_back(pixel[0]);
  return red;
}

// Co-op peers coming and going between frames that finish nothing, count times: each ghost comes with a name label
// of its own, a texture with a resident handle. They leave no texture, sampler or handle behind, and the next label
// still uploads and is sampled.
void churnGhosts(StandInLevel& level, engine::GhostManager& ghosts, const std::uint64_t count)
{
  const auto before = liveTextures();
  for(std::uint64_t id = 1; id <= count; ++id)
  {
    engine::updateRemoteGhosts(level, ghosts, States{{id, stateRecord(playerFrame({10, 0, 0}, 1), {1, 2, 3}, "Bob")}});
    ASSERT_EQ(ghosts.m_remoteGhosts.size(), 1u) << id;
    ASSERT_EQ(liveTextures()[2], before[2] + 1) << id;
    engine::updateRemoteGhosts(level, ghosts, States{});
  }
  EXPECT_TRUE(ghosts.m_remoteGhosts.empty());
  EXPECT_TRUE(level.getRooms()[1].node->getChildren().empty());
  EXPECT_EQ(liveTextures(), before);

  engine::updateRemoteGhosts(level, ghosts, States{{1, stateRecord(playerFrame({10, 0, 0}, 1), {1, 2, 3}, "WWWW")}});
  ASSERT_EQ(ghosts.m_remoteGhosts.size(), 1u);
  const auto& children = ghosts.m_remoteGhosts.at(1)->getChildren();
  ASSERT_EQ(children.size(), 1u);
  const auto red = sampleLabel(*children[0]);
  ASSERT_FALSE(red.empty());
  // the name's letters bright on the dark rest
  EXPECT_EQ(*std::min_element(red.begin(), red.end()), 0);
  EXPECT_GT(*std::max_element(red.begin(), red.end()), 128);
}

// More than the 1,024 bindless handles the driver holds.
TEST_F(RemoteGhostsGl, GhostsWithNameLabelsMadeAndDroppedThousandsOfTimesLeaveNothingBehind)
{
  churnGhosts(level, ghosts, 2000);
}

// Some seconds in software GL: run by its own ctest entry, labelled slow.
TEST_F(RemoteGhostsGl, DISABLED_GhostsWithNameLabelsMadeAndDroppedTenThousandTimesLeaveNothingBehind)
{
  churnGhosts(level, ghosts, 10000);
}
} // namespace
