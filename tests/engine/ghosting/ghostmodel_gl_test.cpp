// The ghost model with a GL context and the shipped shaders: its colour, posing from frames (transform, room,
// merged mesh with the ghost material, bone matrices and their buffer's reuse), frames the level cannot show, and
// its placement under the visible room.
#include "engine/ghosting/ghostframe.h"
#include "engine/ghosting/ghostmodel.h"
#include "engine/world/room.h"
#include "ghosttesting.h"
#include "render/material/material.h"
#include "render/material/shaderprogram.h"
#include "render/scene/mesh.h"
#include "support/buildpaths.h"
#include "zemgl/gl/glfixture.h"

#include <glad/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace
{
using engine::ghosting::GhostFrame;
using engine::ghosting::GhostModel;
using render::scene::RenderMode;

// A frame of count bones: bone i shows mesh i % 3 and is moved by (i, 0, 0); the bones listed are hidden.
GhostFrame frameOf(std::size_t count, std::initializer_list<std::size_t> hidden = {})
{
  GhostFrame frame;
  frame.roomIndex = 7;
  frame.modelMatrix = glm::translate(glm::mat4{1.0f}, glm::vec3{100, 200, 300});
  frame.bones.resize(count);
  for(std::size_t i = 0; i < count; ++i)
  {
    frame.bones[i].matrix = glm::translate(glm::mat4{1.0f}, glm::vec3{float(i), 0, 0});
    frame.bones[i].meshIndex = static_cast<std::uint16_t>(i % 3);
    frame.bones[i].visible = std::find(hidden.begin(), hidden.end(), i) == hidden.end();
  }
  return frame;
}

std::vector<glm::mat4> bufferContent(const GhostModel::MatricesBuffer& buffer)
{
  // The vector is sized from buffer.size(), read as a count of mat4s, so the byte length is that
  // count times sizeof(glm::mat4).
  std::vector<glm::mat4> matrices(buffer.size());
  glGetNamedBufferSubData(
    buffer.getHandle(), 0, static_cast<GLsizeiptr>(matrices.size() * sizeof(glm::mat4)), matrices.data());
  return matrices;
}

// Gives the tests a GL context. materials loads the shaders from the build's shader folder, and
// world stands in for a level whose three meshes the bones' mesh indices refer to.
class GhostModelGl : public gltest::GlTest
{
protected:
  // The colour the model's "u_color" setter writes into the ghost program's uniform.
  glm::vec3 colorOf(const GhostModel& model)
  {
    const auto material = materials.manager().getGhost([] { return false; });
    auto* uniform = material->getShaderProgram()->findUniform("u_color");
    const auto* setter = model.findUniformSetter("u_color");
    if(uniform == nullptr || setter == nullptr)
      return glm::vec3{-1};
    const auto& mesh = *std::dynamic_pointer_cast<render::scene::Mesh>(model.getRenderable());
    (*setter)(&model, mesh, *uniform);
    glm::vec3 value{-1};
    glGetUniformfv(material->getShaderProgram()->getHandle().getHandle(), *uniform->getLocation(), &value.x);
    return value;
  }

  ghosttest::Materials materials{testsupport::buildPath("QE_SHADER_DIR")};
  ghosttest::StandInGhostWorld world{materials.manager(), ghosttest::levelMeshes(3)};
};

TEST_F(GhostModelGl, PosesFromFramesAndReusesItsMatrixBufferWhileTheBoneCountStays)
{
  const auto model = std::make_shared<GhostModel>();
  EXPECT_EQ(model->getName(), "ghost");
  EXPECT_EQ(model->getRoomIndex(), 0u);
  EXPECT_EQ(model->getRenderable(), nullptr);
  EXPECT_EQ(model->getMeshMatricesBuffer().size(), 0u);

  const auto frame = frameOf(15, {3});
  // Fifteen bones with bone 3 hidden: hidden bones still count for the matrix buffer and the
  // transform.
  model->apply(world, frame);
  EXPECT_EQ(model->getLocalMatrix(), frame.modelMatrix);
  EXPECT_EQ(model->getRoomIndex(), 7u);
  const auto mesh = std::dynamic_pointer_cast<render::scene::Mesh>(model->getRenderable());
  ASSERT_NE(mesh, nullptr);
  // drawn with the ghost material in the colour passes only, and not clipped to portals
  const auto ghost = materials.manager().getGhost([] { return false; });
  EXPECT_EQ(mesh->getMaterialGroup().get(RenderMode::Full), ghost.get());
  EXPECT_EQ(mesh->getMaterialGroup().get(RenderMode::FullNonOpaque), ghost.get());
  EXPECT_EQ(mesh->getMaterialGroup().get(RenderMode::DepthOnly), nullptr);
  EXPECT_EQ(mesh->getMaterialGroup().get(RenderMode::CSMDepthOnly), nullptr);
  EXPECT_EQ(mesh->getRenderState().getScissorTest(), std::optional<bool>{false});

  // One matrix per bone, hidden bone 3 included, in bone order.
  std::vector<glm::mat4> expected;
  for(const auto& bone : frame.bones)
    expected.emplace_back(bone.matrix);
  const auto& buffer = model->getMeshMatricesBuffer();
  EXPECT_EQ(bufferContent(buffer), expected);
  // both bone blocks read the one buffer
  EXPECT_EQ(&model->getNextMeshMatricesBuffer([] { return true; }), &buffer);

  // the same bone count overwrites the buffer; another one replaces it
  const auto handle = buffer.getHandle();
  auto moved = frameOf(15);
  moved.bones[0].matrix = glm::translate(glm::mat4{1.0f}, glm::vec3{0, 9, 0});
  model->apply(world, moved);
  // Same bone count: the same GL buffer, with its contents rewritten.
  EXPECT_EQ(model->getMeshMatricesBuffer().getHandle(), handle);
  EXPECT_EQ(bufferContent(model->getMeshMatricesBuffer())[0], moved.bones[0].matrix);
  model->apply(world, frameOf(14));
  // Fourteen bones: a new buffer of the new size.
  EXPECT_NE(model->getMeshMatricesBuffer().getHandle(), handle);
  EXPECT_EQ(model->getMeshMatricesBuffer().size(), 14u);

  // the empty frame draws nothing
  model->apply(world, GhostFrame{});
  // The empty frame also resets the transform to identity and the room to 0.
  EXPECT_EQ(model->getLocalMatrix(), glm::mat4{1.0f});
  EXPECT_EQ(model->getRoomIndex(), 0u);
  EXPECT_EQ(model->getRenderable(), nullptr);
  EXPECT_EQ(model->getMeshMatricesBuffer().size(), 0u);
}

// The merged mesh depends only on the meshes the bones show; a frame that only moves keeps it.
TEST_F(GhostModelGl, AFrameShowingTheSameMeshesKeepsItsMeshAndAnyOtherIsMergedAnew)
{
  const auto model = std::make_shared<GhostModel>();
  model->apply(world, frameOf(15, {3}));
  const auto first = model->getRenderable();
  ASSERT_NE(first, nullptr);

  auto moved = frameOf(15, {3});
  moved.modelMatrix = glm::translate(glm::mat4{1.0f}, glm::vec3{7, 8, 9});
  moved.bones[5].matrix = glm::translate(glm::mat4{1.0f}, glm::vec3{0, 9, 0});
  model->apply(world, moved);
  EXPECT_EQ(model->getRenderable(), first);
  EXPECT_EQ(model->getLocalMatrix(), moved.modelMatrix);
  EXPECT_EQ(bufferContent(model->getMeshMatricesBuffer())[5], moved.bones[5].matrix);

  // Each case changes one input of the merge: a bone's mesh index, a bone's visibility, or the
  // world whose meshes are merged. The cases run in sequence, so each starts from the previous
  // case's mesh. otherWorld is built from the same arguments as world, yet it must still give a
  // new mesh.
  auto otherMesh = moved;
  otherMesh.bones[4].meshIndex = 0;
  auto shown = moved;
  shown.bones[3].visible = true;
  ghosttest::StandInGhostWorld otherWorld{materials.manager(), ghosttest::levelMeshes(3)};
  for(const auto& [name, frame, level] : {std::tuple{"another mesh", &otherMesh, &world},
        std::tuple{"a hidden bone shown", &shown, &world}, std::tuple{"another level's meshes", &shown, &otherWorld}})
  {
    SCOPED_TRACE(name);
    const auto before = model->getRenderable();
    model->apply(*level, *frame);
    EXPECT_NE(model->getRenderable(), before);
    EXPECT_NE(model->getRenderable(), nullptr);
  }
}

TEST_F(GhostModelGl, BoneIndicesFollowBoneNumbersAcrossHiddenBones)
{
  const auto merged = engine::ghosting::mergeGhostMeshes(world.getGhostMeshes(), frameOf(5, {3}));
  // bones 0, 1, 2 and 4 show meshes 0, 1, 2, 1 of 1, 2, 3, 2 triangles
  std::vector<int32_t> expected;
  // Each triangle has three vertices, so meshes of 1, 2 and 3 triangles give 3, 6 and 9 vertices.
  // Each vertex carries its bone's number in the frame, so bone 4 keeps index 4 though bone 3 is
  // skipped.
  for(const auto& [bone, vertices] : {std::pair{0, 3}, {1, 6}, {2, 9}, {4, 6}})
    expected.insert(expected.end(), vertices, bone);
  std::vector<int32_t> boneIndices;
  for(const auto& vertex : merged.getVertices())
    boneIndices.emplace_back(vertex.boneIndex);
  EXPECT_EQ(boneIndices, expected);
  // Five parts for the five bones, although only four are drawn.
  EXPECT_EQ(merged.getPartCount(), 5);
}

TEST_F(GhostModelGl, AVisibleBoneBeyondTheLevelsMeshesIsRefusedAfterTheTransform)
{
  const auto model = std::make_shared<GhostModel>();
  model->apply(world, frameOf(4));
  const auto renderable = model->getRenderable();
  const auto handle = model->getMeshMatricesBuffer().getHandle();

  auto bad = frameOf(4);
  bad.roomIndex = 9;
  bad.modelMatrix = glm::translate(glm::mat4{1.0f}, glm::vec3{1, 2, 3});
  // Mesh index 3 is one past the three meshes the world holds.
  bad.bones[2].meshIndex = 3;
  // The lookup throws after the transform and room are already set. Those therefore take the bad
  // frame's values, while the renderable and the matrix buffer keep the previous frame's.
  try
  {
    model->apply(world, bad);
    FAIL() << "no exception";
  }
  catch(const std::out_of_range& ex)
  {
    EXPECT_STREQ(ex.what(), "invalid vector subscript");
  }
  EXPECT_EQ(model->getLocalMatrix(), bad.modelMatrix);
  EXPECT_EQ(model->getRoomIndex(), 9u);
  EXPECT_EQ(model->getRenderable(), renderable);
  EXPECT_EQ(model->getMeshMatricesBuffer().getHandle(), handle);

  // hidden bones are not looked up
  bad.bones[2].visible = false;
  EXPECT_NO_THROW(model->apply(world, bad));
}

// 16-bit indices reach 65535 vertices: a frame whose visible meshes hold more is refused before anything is merged.
TEST(GhostMeshMerge, AFrameOfMoreVerticesThanOneMeshHoldsIsRefused)
{
  // 21845 triangles of three vertices are 65535 vertices, the limit; the second mesh adds one
  // triangle, that is three vertices.
  std::vector<engine::world::Mesh> meshes;
  for(const std::size_t count : {std::size_t{21845}, std::size_t{1}})
    meshes.emplace_back(engine::world::Mesh{{}, core::Length{0},
      gsl_lite::make_not_null(std::make_shared<engine::world::RenderMeshData>(ghosttest::triangles(count)))});
  GhostFrame frame;
  frame.bones.resize(2);
  frame.bones[0] = {glm::mat4{1.0f}, 0, true};
  frame.bones[1] = {glm::mat4{1.0f}, 1, false};
  // With the second bone hidden, only the first mesh counts: exactly 65535 vertices are accepted.
  EXPECT_EQ(engine::ghosting::mergeGhostMeshes(meshes, frame).getVertices().size(), 65535u);

  frame.bones[1].visible = true;
  // Showing the second bone makes 65535 + 3 = 65538 vertices, and the merge must throw with that
  // count in the message.
  try
  {
    (void)engine::ghosting::mergeGhostMeshes(meshes, frame);
    FAIL() << "no exception";
  }
  catch(const std::out_of_range& ex)
  {
    EXPECT_STREQ(ex.what(), "a ghost frame of 65538 vertices, more than the 65535 one mesh holds");
  }
}

TEST_F(GhostModelGl, DrawsInItsColour)
{
  GhostModel model;
  model.apply(world, frameOf(2));
  // Per-component tolerance of 1e-6 for the float colour read back from GL.
  const auto near = [](const glm::vec3& a, const glm::vec3& b)
  {
    return glm::all(glm::lessThan(glm::abs(a - b), glm::vec3{1e-6f}));
  };
  // The default colour is (51, 51, 204) on a 0 to 255 scale, compared after dividing by 255.
  EXPECT_TRUE(near(colorOf(model), glm::vec3{51, 51, 204} / 255.0f));
  model.setColor(gl::SRGB8{{255, 0, 0}});
  EXPECT_TRUE(near(colorOf(model), glm::vec3{1, 0, 0}));
}

TEST_F(GhostModelGl, HangsUnderTheVisibleOneOfARoomAndItsAlternate)
{
  // rooms 0 and 1, room 2 is room 1's alternate
  std::vector<engine::world::Room> rooms(3);
  for(std::size_t i = 0; i < rooms.size(); ++i)
  {
    rooms[i].physicalId = i;
    // Each room gets its own scene node, whose visibility the cases toggle.
    rooms[i].node = std::make_shared<render::scene::Node>(rooms[i].getName());
  }
  rooms[1].alternateRoom = &rooms[2];

  struct Case
  {
    const char* name;
    std::uint16_t room;
    bool room1Shown;
    bool room2Shown;
    int expectedParent; // -1: where it was
  };
  // A shown room takes the ghost. A hidden room whose alternate is shown hands the ghost to the
  // alternate. A frame naming the alternate goes to its room when that room is shown. With both
  // hidden, the named room is used. An index past the rooms leaves the ghost under room 0.
  const Case cases[] = {
    {"shown room", 1, true, false, 1},
    {"flipped out: its alternate", 1, false, true, 2},
    {"alternate of a shown room: that room", 2, true, false, 1},
    {"both hidden: its own room", 1, false, false, 1},
    {"no such room: stays", 5, true, false, 0},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    rooms[1].node->setVisible(c.room1Shown);
    rooms[2].node->setVisible(c.room2Shown);
    const auto ghost = std::make_shared<GhostModel>();
    // Each case hangs a fresh ghost under room 0 first, so a ghost that stays can be told from one
    // that moved.
    render::scene::setParent(gsl_lite::make_not_null(ghost), rooms[0].node);
    auto frame = GhostFrame{};
    frame.roomIndex = c.room;
    // apply sets the room index that attachToVisibleRoom reads.
    ghost->apply(world, frame);
    engine::ghosting::attachToVisibleRoom(rooms, gsl_lite::make_not_null(ghost));
    EXPECT_EQ(ghost->getParent(), rooms[static_cast<std::size_t>(c.expectedParent)].node);
  }
}
} // namespace
