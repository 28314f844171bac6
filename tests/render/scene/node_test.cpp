// Scene nodes: the tree's links, lazily computed model matrices, transform uploads and scissor rectangles.
#include "render/scene/node.h"
#include "zemgl/gl/glcalls.h"
#include "zemgl/gl/glfixture.h"

#include <array>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace
{
using render::scene::Node;
using NodeTest = gltest::GlTest;

auto makeNode(const std::string& name)
{
  return gsl_lite::make_shared<Node>(name);
}

// Each glNamedBufferSubData call is one upload of a node's transform buffer.
std::size_t uploads(const gltest::GlCallLog& calls)
{
  return calls.calls("glNamedBufferSubData").size();
}

glm::mat4 translation(float x, float y, float z)
{
  return glm::translate(glm::mat4{1.0f}, glm::vec3{x, y, z});
}

TEST_F(NodeTest, FreshNodeUploadsIdentityOnceAndUnchangedMatricesNotAgain)
{
  gltest::GlCallLog calls;
  const auto node = makeNode("n");
  EXPECT_TRUE(node->isVisible());
  EXPECT_EQ(node->getRenderable(), nullptr);
  EXPECT_EQ(node->getRenderOrder(), 0);
  EXPECT_TRUE(node->getScissors().empty());
  EXPECT_EQ(node->getModelMatrix(), glm::mat4{1.0f});
  EXPECT_EQ(calls.calls("glObjectLabel").size(), 1u); // "n-transform-ubo"

  // The first bind uploads the identity; a second bind with nothing changed uploads nothing.
  static_cast<void>(node->getTransformBuffer());
  EXPECT_EQ(uploads(calls), 1u);
  static_cast<void>(node->getTransformBuffer());
  EXPECT_EQ(uploads(calls), 1u);

  // The same local matrix again: recomputed, but no upload.
  node->setLocalMatrix(glm::mat4{1.0f});
  static_cast<void>(node->getTransformBuffer());
  EXPECT_EQ(uploads(calls), 1u);
  node->setLocalMatrix(translation(1, 2, 3));
  EXPECT_EQ(uploads(calls), 1u); // only when bound
  static_cast<void>(node->getTransformBuffer());
  EXPECT_EQ(uploads(calls), 2u);
}

TEST_F(NodeTest, ChildrenFollowTheirParentsMatrices)
{
  const auto root = makeNode("root");
  const auto room = makeNode("room");
  const auto object = makeNode("object");
  const auto part = makeNode("part");
  // A chain root, room, object, part: each model matrix is its parent's model matrix times its own
  // local one.
  render::scene::addChild(root, room);
  render::scene::addChild(room, object);
  render::scene::addChild(object, part);
  object->setLocalMatrix(translation(0, 0, 5));
  part->setLocalMatrix(translation(0, 1, 0));
  // Object's (0,0,5) times part's (0,1,0) gives (0,1,5); root and room are still identity.
  EXPECT_EQ(part->getModelMatrix(), translation(0, 1, 5));

  room->setLocalMatrix(translation(10, 0, 0));
  // Moving room, two levels up, reaches part: (10,0,0) + (0,0,5) + (0,1,0).
  EXPECT_EQ(part->getModelMatrix(), translation(10, 1, 5));

  const auto other = makeNode("other");
  render::scene::addChild(root, other);
  other->setLocalMatrix(translation(-3, 0, 0));
  // The free function moves object from room to other, leaving room childless; part becomes
  // (-3,0,0) + (0,0,5) + (0,1,0).
  render::scene::setParent(object, other);
  EXPECT_EQ(object->getParent(), other.get());
  EXPECT_TRUE(room->getChildren().empty());
  ASSERT_EQ(other->getChildren().size(), 1u);
  EXPECT_EQ(part->getModelMatrix(), translation(-3, 1, 5));

  // The member form moves a node held only by reference.
  Node& objectRef = *object;
  // This works because object already has a parent; on a parentless node the member form throws,
  // as the test below shows.
  objectRef.setParent(room.get());
  EXPECT_EQ(object->getParent(), room.get());
  EXPECT_TRUE(other->getChildren().empty());
  EXPECT_EQ(part->getModelMatrix(), translation(10, 1, 5));
}

// Moving a node marks its subtree, except where it is marked already: whatever part of the chain was read between
// two moves (and so recomputed), every node must follow the last move, and setting the same matrix again keeps them.
TEST_F(NodeTest, EveryDescendantFollowsRepeatedMovesWhateverWasReadBetween)
{
  // None means no node is read between the two moves.
  constexpr int None = -1;
  struct Case
  {
    int moved;
    int readBetween;
    bool sameMatrixAgain;
  };
  for(const auto& [moved, readBetween, sameMatrixAgain] : {Case{0, None, false}, Case{0, 0, false},
        Case{0, 1, false}, Case{0, 2, false}, Case{0, 3, false}, Case{1, 0, false}, Case{1, 1, false},
        Case{1, 2, false}, Case{1, 3, true}, Case{0, 1, true}, Case{2, 3, true}})
  {
    SCOPED_TRACE(testing::Message() << "moved " << moved << ", read between " << readBetween << ", same again "
                                    << sameMatrixAgain);
    // A chain root, a, b, c whose locals are translations by i along y.
    const std::array chain{makeNode("root"), makeNode("a"), makeNode("b"), makeNode("c")};
    std::array<glm::mat4, 4> locals{};
    for(std::size_t i = 0; i < chain.size(); ++i)
    {
      if(i > 0)
        render::scene::addChild(chain[i - 1], chain[i]);
      locals[i] = translation(0, static_cast<float>(i), 0);
      chain[i]->setLocalMatrix(locals[i]);
    }
    // Reading every model matrix first leaves the whole chain computed, so the moves start from
    // clean nodes.
    for(const auto& node : chain)
      static_cast<void>(node->getModelMatrix());

    // Keeps locals in step with the node so the expected products can be rebuilt afterwards.
    const auto move = [&](const glm::mat4& matrix)
    {
      locals[moved] = matrix;
      chain[moved]->setLocalMatrix(matrix);
    };
    move(translation(5, 0, 0));
    if(readBetween != None)
      static_cast<void>(chain[readBetween]->getModelMatrix());
    move(translation(0, 0, 7));
    if(sameMatrixAgain)
      move(translation(0, 0, 7));

    // Node i's expected matrix is locals[0] * ... * locals[i], built up one factor per step.
    glm::mat4 expected{1.0f};
    for(std::size_t i = 0; i < chain.size(); ++i)
    {
      expected = expected * locals[i];
      EXPECT_EQ(chain[i]->getModelMatrix(), expected) << "node " << i;
    }
  }
}

TEST_F(NodeTest, SettingTheCurrentParentChangesNothing)
{
  const auto parent = makeNode("parent");
  const auto a = makeNode("a");
  const auto b = makeNode("b");
  render::scene::addChild(parent, a);
  render::scene::addChild(parent, b);
  // Adding a again neither duplicates it nor moves it behind b.
  render::scene::addChild(parent, a);
  render::scene::setParent(a, parent.get());
  ASSERT_EQ(parent->getChildren().size(), 2u);
  EXPECT_EQ(parent->getChildren()[0], a);
  EXPECT_EQ(parent->getChildren()[1], b);

  gltest::GlCallLog calls;
  // Bind once so the buffer is up to date, then clear the log to count only what follows.
  static_cast<void>(a->getTransformBuffer());
  calls.clear();
  // No dirty mark: a later bind neither recomputes into a new matrix nor uploads.
  render::scene::setParent(a, parent.get());
  static_cast<void>(a->getTransformBuffer());
  EXPECT_EQ(uploads(calls), 0u);
}

// Only a node that has a parent may use the member setParent; on a root it throws
// std::runtime_error and leaves both nodes untouched.
TEST_F(NodeTest, MemberSetParentOnARootThrows)
{
  const auto node = makeNode("root");
  const auto parent = makeNode("parent");
  try
  {
    node->setParent(parent.get());
    FAIL() << "expected an exception";
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_STREQ(e.what(), "Cannot initially assign parents to raw node pointers");
  }
  EXPECT_EQ(node->getParent(), nullptr);
  EXPECT_TRUE(parent->getChildren().empty());
}

TEST_F(NodeTest, DetachingAndDestroyingParents)
{
  const auto parent = makeNode("parent");
  parent->setLocalMatrix(translation(1, 0, 0));
  auto child = makeNode("child");
  const auto grandChild = makeNode("grandchild");
  render::scene::addChild(parent, child);
  render::scene::addChild(child, grandChild);
  child->setLocalMatrix(translation(0, 2, 0));
  // Parent (1,0,0) times child (0,2,0), with grandchild at identity.
  EXPECT_EQ(grandChild->getModelMatrix(), translation(1, 2, 0));

  // clear() detaches without marking: the old matrix stays until something marks the node.
  parent->clear();
  EXPECT_EQ(child->getParent(), nullptr);
  EXPECT_TRUE(parent->getChildren().empty());
  EXPECT_EQ(grandChild->getModelMatrix(), translation(1, 2, 0));
  // Marks child and its subtree, so grandchild recomputes without the detached parent: (0,2,0).
  child->transformChanged();
  EXPECT_EQ(grandChild->getModelMatrix(), translation(0, 2, 0));

  // removeAllChildren detaches and marks.
  render::scene::addChild(parent, child);
  // Re-adding marks the subtree, bringing the parent's (1,0,0) back.
  EXPECT_EQ(grandChild->getModelMatrix(), translation(1, 2, 0));
  render::scene::removeAllChildren(parent);
  EXPECT_EQ(grandChild->getModelMatrix(), translation(0, 2, 0));
}

TEST_F(NodeTest, DestroyedParentLeavesChildWithItsLocalMatrix)
{
  // The child does not keep its parent alive, so resetting this only owner destroys the parent and
  // the child falls back to its local matrix.
  auto parent = std::make_shared<Node>("parent");
  parent->setLocalMatrix(translation(4, 0, 0));
  const auto child = makeNode("child");
  child->setLocalMatrix(translation(0, 0, 1));
  render::scene::setParent(child, parent);
  EXPECT_EQ(child->getModelMatrix(), translation(4, 0, 1));
  parent.reset();
  EXPECT_EQ(child->getParent(), nullptr);
  EXPECT_EQ(child->getModelMatrix(), translation(0, 0, 1));
}

// Each rectangle is two ranges, the first two components and the last two, each minimum then
// maximum; a node's own rectangles are merged by taking the smallest minimum and largest maximum
// of each range.
TEST_F(NodeTest, CombinedScissorsBoundAndClip)
{
  const auto root = makeNode("root");
  const auto room = makeNode("room");
  const auto object = makeNode("object");
  render::scene::addChild(root, room);
  render::scene::addChild(room, object);
  // With no rectangles anywhere up the tree the result is the full -1..1 square.
  EXPECT_EQ(room->getCombinedScissors(), glm::vec4(-1, 1, -1, 1));

  room->addScissor({-0.5f, 0.0f, -1.0f, 0.25f});
  room->addScissor({0.25f, 0.5f, 0.0f, 0.5f});
  // -0.5 is the smaller of the first minimums, 0.5 the larger of the first maximums, and likewise
  // -1.0 and 0.5 for the second range.
  EXPECT_EQ(room->getCombinedScissors(), glm::vec4(-0.5f, 0.5f, -1.0f, 0.5f));
  EXPECT_EQ(object->getCombinedScissors(), glm::vec4(-0.5f, 0.5f, -1.0f, 0.5f));

  // Own rectangles are clipped to the parent's result.
  object->addScissor({-0.9f, 0.2f, -0.2f, 0.9f});
  // Each bound is narrowed to the parent's: max(-0.9,-0.5), min(0.2,0.5), max(-0.2,-1.0),
  // min(0.9,0.5).
  EXPECT_EQ(object->getCombinedScissors(), glm::vec4(-0.5f, 0.2f, -0.2f, 0.5f));

  // A root with rectangles is not clipped to the screen.
  const auto lonely = makeNode("lonely");
  lonely->addScissor({-2.0f, 3.0f, -4.0f, 5.0f});
  EXPECT_EQ(lonely->getCombinedScissors(), glm::vec4(-2.0f, 3.0f, -4.0f, 5.0f));
  room->clearScissors();
  // With its rectangles cleared the room falls back to the full square.
  EXPECT_EQ(room->getCombinedScissors(), glm::vec4(-1, 1, -1, 1));
}

TEST_F(NodeTest, ScissorsClearedForANewFrameLeaveNothingOfTheOldOnes)
{
  const auto room = makeNode("room");
  room->addScissor({-0.9f, 0.9f, -0.8f, 0.8f});
  room->addScissor({-0.1f, 0.95f, 0.5f, 0.85f});
  // Both earlier rectangles, the first nearly full screen, must leave no trace once cleared.
  room->clearScissors();
  room->addScissor({0.1f, 0.2f, 0.3f, 0.4f});
  EXPECT_EQ(room->getCombinedScissors(), glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
  EXPECT_EQ(room->getCombinedScissorsWithin(glm::vec4(-1, 1, -1, 1)), glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
  room->addScissor({-0.2f, 0.0f, 0.35f, 0.6f});
  // Merging (-0.2,0.0,0.35,0.6) with (0.1,0.2,0.3,0.4) gives minimum -0.2, maximum 0.2, minimum
  // 0.3, maximum 0.6.
  EXPECT_EQ(room->getCombinedScissors(), glm::vec4(-0.2f, 0.2f, 0.3f, 0.6f));
}
} // namespace
