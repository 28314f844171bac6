/*
 * Tests SkeletalModelNode against a TestWorld fixture that has a three-bone model, two animations
 * and a merge recorder. The tests cover setting up mesh parts, setting and stepping frames across
 * state transitions, and keyframe pairs with their blend bias. They also cover poses computed
 * through the bone tree with patches, bounding boxes, bone spheres and culling, smoothing, and
 * uploads of the matrix buffers. Mesh rebuilds and the savegame round trip are covered too. Each
 * test gets a new world and a node that SetUp creates and initialises. Expected poses are rebuilt
 * from the shared Keyframes table, so they never depend on the node's own arithmetic.
 */
#include "core/angle.h"
#include "engine/skeletalmodelnode.h"
#include "serialization/yamldocument.h"
#include "skeletaltesting.h"
#include "support/logcapture.h"
#include "support/tempdir.h"
#include "zemgl/gl/glfixture.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <glad/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <span>
#include <sstream>
#include <utility>
#include <vector>

namespace
{
using engine::SkeletalModelNode;
using skeletaltest::Keyframes;
using skeletaltest::TestWorld;

// Lets the cases name animation states by plain numbers.
constexpr core::AnimStateId state(uint16_t id)
{
  return core::AnimStateId{id};
}

glm::mat4 packedRotation(uint32_t packed)
{
  // Splits the word into its four bytes, least significant first, because fromPackedAngles reads a
  // byte array; for example 0x11223344 becomes {0x44, 0x33, 0x22, 0x11}.
  const std::array<uint8_t, 4> bytes{static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8u),
    static_cast<uint8_t>(packed >> 16u), static_cast<uint8_t>(packed >> 24u)};
  return core::fromPackedAngles(bytes.data());
}

glm::mat4 translation(float x, float y, float z)
{
  return glm::translate(glm::mat4{1.0f}, glm::vec3{x, y, z});
}

void expectNear(const glm::mat4& actual, const glm::mat4& expected)
{
  // GLM indexes matrices column first, so c picks the column. The tolerance absorbs float
  // differences between the node's blending and this test's.
  for(int c = 0; c < 4; ++c)
    for(int r = 0; r < 4; ++r)
      EXPECT_NEAR(actual[c][r], expected[c][r], 1e-4f) << "column " << c << " row " << r;
}

// The three bones' poses of keyframe k with the given patches: bone 1 continues from the root, and bone 2
// (popping bone 1 off and pushing again) continues from the root as well, without a rotation of its own.
std::array<glm::mat4, 3> keyframePose(std::size_t k, const std::array<glm::mat4, 3>& patches)
{
  // at throws on an index past the table, so a case that names a keyframe that does not exist
  // fails loudly instead of reading garbage.
  const auto& kf = Keyframes.at(k);
  // The keyframe's y and z positions are negated for the root's translation. The rotation and then
  // the patch follow it, so a patch turns the bone in its own local frame.
  const auto root =
    translation(kf.position[0], -kf.position[1], -kf.position[2]) * packedRotation(kf.rotations[0]) * patches[0];
  // Each child's offset from the root comes before that child's rotation and patch. The root's
  // patch therefore carries over into both children's matrices.
  return {root, root * translation(0, 10, 0) * packedRotation(kf.rotations[1]) * patches[1],
    root * translation(5, 0, 0) * patches[2]};
}

// Each test gets its own world and node. When the GL fixture skips a test, SetUp returns before
// creating the node, which stays null.
struct SkeletalNodeTest : gltest::GlTest
{
  TestWorld world;
  std::shared_ptr<SkeletalModelNode> node;
  core::AnimStateId currentState = state(0);

  void SetUp() override
  {
    GlTest::SetUp();
    if(IsSkipped())
      return;
    // The last argument is true only for this node; the nodes built inside tests pass false. The
    // tests read it back through isShadowCaster and through the merge recorder's shadowCaster.
    node = std::make_shared<SkeletalModelNode>("skeleton", &world, &world.model, true);
    // initMeshParts writes the state of the animation it starts into currentState, which the first
    // test reads back as state 1.
    node->initMeshParts(currentState);
  }

  // Animations are looked up by index in the world's tables, so tests compare pointers to find out
  // which animation the node holds.
  const engine::world::Animation& anim(uint16_t id) const
  {
    return world.getAnimationTables().getAnimation(id);
  }
};

TEST_F(SkeletalNodeTest, InitialisesPartsAnimationAndMesh)
{
  // Initialisation starts animation 0 at its first frame, 10, and reports that animation's state,
  // 1.
  EXPECT_EQ(currentState, state(1));
  EXPECT_EQ(node->getAnim(), &anim(0));
  EXPECT_EQ(node->getFrame(), core::Frame{10});
  ASSERT_EQ(node->getBoneCount(), 3u);
  EXPECT_EQ(node->getMeshPart(2).mesh, world.mesh(2));
  EXPECT_THROW((void)node->getMeshPart(3), std::out_of_range);
  // Exactly one merge ran during initialisation, labelled with the node's name and marked as a
  // shadow caster.
  EXPECT_EQ(world.merges.merges, 1);
  EXPECT_EQ(world.merges.label, "skeleton");
  EXPECT_TRUE(world.merges.shadowCaster);
  EXPECT_NE(node->getRenderable(), nullptr);
  // the getters read the world whenever they are asked
  world.animSmoothing = true;
  world.lightingMode = 2;
  EXPECT_TRUE(world.merges.smoothing());
  EXPECT_EQ(world.merges.lightingMode(), 2);

  // a node with parts stays as it is
  node->setAnimationOptionalFrame(&anim(1), core::Frame{2});
  // Passing state 9 checks that initMeshParts leaves the state untouched when parts exist, along
  // with the animation set just before and the merge count.
  auto other = state(9);
  node->initMeshParts(other);
  EXPECT_EQ(other, state(9));
  EXPECT_EQ(node->getAnim(), &anim(1));
  EXPECT_EQ(world.merges.merges, 1);

  // clearMeshParts drops every bone and the renderable with them.
  node->clearMeshParts();
  EXPECT_EQ(node->getBoneCount(), 0u);
  EXPECT_EQ(node->getRenderable(), nullptr);
}

TEST_F(SkeletalNodeTest, AnimationFramesAndSpeeds)
{
  struct Case
  {
    int32_t frame;
    int32_t stored;
  };
  // Animation 0 runs from frame 10 to frame 22. Frames outside that range are replaced by the
  // first frame: 23 and 9 both become 10, while 22 and 15 are kept. The result is written back
  // through the frame reference, and the state becomes the animation's own.
  for(const auto& c : {Case{23, 10}, Case{9, 10}, Case{22, 22}, Case{15, 15}})
  {
    auto frame = core::Frame{c.frame};
    auto s = state(0);
    node->setAnimation(s, &anim(0), frame);
    EXPECT_EQ(frame, core::Frame{c.stored}) << c.frame;
    EXPECT_EQ(node->getFrame(), core::Frame{c.stored}) << c.frame;
    EXPECT_EQ(s, state(1));
  }
  // Given a frame, setAnimationOptionalFrame keeps it even when it lies outside the range (40).
  // Given none, it starts at the animation's first frame, which is 0 for animation 1.
  node->setAnimationOptionalFrame(&anim(0), core::Frame{40});
  EXPECT_EQ(node->getFrame(), core::Frame{40});
  node->setAnimationOptionalFrame(&anim(1));
  EXPECT_EQ(node->getFrame(), core::Frame{0});

  // A local frame counts from the animation's first frame, so 3 becomes 10 + 3 = 13, and
  // getFrameInAnimation gives 3 back.
  node->setAnimationAtLocalFrame(&anim(0), core::Frame{3});
  EXPECT_EQ(node->getFrame(), core::Frame{13});
  EXPECT_EQ(node->getFrameInAnimation(), core::Frame{3});
  EXPECT_EQ(node->getAnimationSpeed(), core::Speed{15});
  EXPECT_EQ(node->getAnimationAcceleration(), core::Speed{1});
  node->setAnimationOptionalFrame(&anim(1));
  // truncation toward zero
  EXPECT_EQ(node->getAnimationSpeed(), core::Speed{-1});
}

// Holds only the three states that stepFrame reads and updates, so each case can inspect them
// after one step.
struct ObjectStateStub
{
  core::AnimStateId currentAnimState{uint16_t{0}};
  core::AnimStateId goalAnimState{uint16_t{0}};
  core::AnimStateId requiredAnimState{uint16_t{0}};
};

TEST_F(SkeletalNodeTest, StepFrameFollowsTransitions)
{
  struct Case
  {
    int32_t from;
    uint16_t goal;
    uint16_t required;
    bool pastEnd;
    uint16_t anim;
    int32_t frame;
    uint16_t requiredAfter;
  };
  // Each case starts animation 0 at frame `from` in state 1 and steps once. It then checks whether
  // the step went past the end, the animation and frame afterwards, and the required state that is
  // left.
  const std::vector<Case> cases{
    {20, 1, 0, false, 0, 21, 0}, // the goal is the animation's own state
    {21, 1, 0, false, 0, 22, 0}, // last frame
    {22, 1, 0, true, 0, 23, 0},  // past the end: the caller continues
    {9, 2, 0, false, 0, 10, 0},  // before the case's range
    {10, 2, 2, false, 1, 0, 0},  // frame 11: the second record's case; its target frame 9 becomes the first
    {12, 2, 5, false, 1, 0, 5},  // frame 13, the last of the range; another required state stays
    {13, 2, 0, false, 0, 14, 0}, // after the range
    {19, 2, 0, false, 1, 2, 0},  // frame 20: the first record's case
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.from);
    node->setAnimationOptionalFrame(&anim(0), core::Frame{c.from});
    // Goal 1 equals the current state, so no transition applies; goal 2 is tried at frames inside
    // and outside the transition ranges.
    ObjectStateStub s{state(1), state(c.goal), state(c.required)};
    EXPECT_EQ(node->stepFrame(s), c.pastEnd);
    EXPECT_EQ(node->getAnim(), &anim(c.anim));
    // On a transition the object's current state must follow the new animation, so this also
    // checks that stepFrame writes it back.
    EXPECT_EQ(s.currentAnimState, anim(c.anim).stateId);
    EXPECT_EQ(node->getFrame(), core::Frame{c.frame});
    // A required state equal to the transition's goal (2) is cleared to 0, while a different one
    // (5) is left alone.
    EXPECT_EQ(s.requiredAnimState, state(c.requiredAfter));
  }
}

TEST_F(SkeletalNodeTest, KeyframePairs)
{
  // Pose frames form one flat word list in which each keyframe takes 14 words. keyframe(k)
  // therefore views the words from 14·k onward, which is what the node should hand back for
  // keyframe k.
  const auto words = std::span{world.getAnimationTables().getPoseFrames()};
  const auto keyframe = [words](std::size_t k)
  {
    return engine::world::Keyframe{words.subspan(14 * k)};
  };
  struct Case
  {
    int32_t frame;
    std::size_t first, second;
    float bias;
    std::size_t nextFirst, nextSecond;
    float nextBias;
  };
  // The cases imply keyframes every 4 frames from frame 10, with keyframe 1 at 14, keyframe 2 at
  // 18 and keyframe 3 at 22. Frame 15 is a quarter of the way from keyframe 1 to 2, so its bias is
  // 0.25. The next pair is taken one frame later, so for frame 17 it lands on keyframe 2 alone
  // with bias 0. On the last keyframe, 22, both pairs stay on keyframe 3.
  for(const auto& c : {Case{10, 0, 0, 0.0f, 0, 1, 0.25f}, Case{15, 1, 2, 0.25f, 1, 2, 0.5f},
        Case{17, 1, 2, 0.75f, 2, 2, 0.0f}, Case{22, 3, 3, 0.0f, 3, 3, 0.0f}})
  {
    SCOPED_TRACE(c.frame);
    node->setAnimationOptionalFrame(&anim(0), core::Frame{c.frame});
    const auto pair = node->getKeyframePair();
    EXPECT_EQ(pair.firstKeyframe, keyframe(c.first));
    EXPECT_EQ(pair.secondKeyframe, keyframe(c.second));
    EXPECT_FLOAT_EQ(pair.bias, c.bias);
    const auto next = node->getNextKeyframePair();
    EXPECT_EQ(next.firstKeyframe, keyframe(c.nextFirst));
    EXPECT_EQ(next.secondKeyframe, keyframe(c.nextSecond));
    EXPECT_FLOAT_EQ(next.bias, c.nextBias);
  }
  // every frame of a one-frame segment is a keyframe
  node->setAnimationOptionalFrame(&anim(1), core::Frame{2});
  // Frame 2 of animation 1 reads keyframe 2 of the shared list, with nothing to blend.
  EXPECT_EQ(node->getKeyframePair().firstKeyframe, keyframe(2));
  EXPECT_EQ(node->getKeyframePair().bias, 0.0f);

  testsupport::LogCapture log;
  node->setAnimationOptionalFrame(&anim(0), core::Frame{23});
  // Frame 23 is past animation 0's last keyframe at 22, so getKeyframePair fails its contract
  // check while the log capture is active.
  EXPECT_THROW((void)node->getKeyframePair(), gsl_lite::fail_fast);
}

TEST_F(SkeletalNodeTest, PoseBlendsKeyframesThroughTheBoneTree)
{
  const std::array<glm::mat4, 3> identity{glm::mat4{1.0f}, glm::mat4{1.0f}, glm::mat4{1.0f}};
  // on a keyframe
  node->setAnimationOptionalFrame(&anim(0), core::Frame{14});
  // computePose(true) also fills nextPoseMatrix from the pair one frame later. Frame 15 is a
  // quarter of the way toward keyframe 2, which gives weights of 0.75 and 0.25.
  node->computePose(true);
  const auto k1 = keyframePose(1, identity);
  const auto k2 = keyframePose(2, identity);
  for(std::size_t i = 0; i < 3; ++i)
  {
    SCOPED_TRACE(i);
    expectNear(node->getMeshPart(i).poseMatrix, k1[i]);
    expectNear(node->getMeshPart(i).nextPoseMatrix, k1[i] * 0.75f + k2[i] * 0.25f);
  }

  // a patch turns its bone and carries over to the bones below; without the next frame both poses agree
  const auto patch = glm::rotate(glm::mat4{1.0f}, 0.5f, glm::vec3{0, 0, 1});
  // Only the root gets the patch, but keyframePose multiplies it into the children as well, which
  // checks that it propagates.
  node->getMeshPart(0).patch = patch;
  node->setAnimationOptionalFrame(&anim(0), core::Frame{16});
  // Frame 16 is halfway between keyframes 1 and 2. Blending is component-wise on the matrices, so
  // the expected pose is the plain average (p1 + p2) / 2.
  node->computePose(false);
  const auto p1 = keyframePose(1, {patch, glm::mat4{1.0f}, glm::mat4{1.0f}});
  const auto p2 = keyframePose(2, {patch, glm::mat4{1.0f}, glm::mat4{1.0f}});
  for(std::size_t i = 0; i < 3; ++i)
  {
    SCOPED_TRACE(i);
    expectNear(node->getMeshPart(i).poseMatrix, (p1[i] + p2[i]) * 0.5f);
    expectNear(node->getMeshPart(i).nextPoseMatrix, node->getMeshPart(i).poseMatrix);
  }
}

TEST_F(SkeletalNodeTest, PosesOfTheSameFrameFollowEveryChangeOfPatch)
{
  // the keyframes of frame 14 are posed again with a patch on bone 1 only, then on bone 2 only, then none: a bone
  // carries its own patch and its parent's, never another's
  const glm::mat4 identity{1.0f};
  const auto patch = glm::rotate(glm::mat4{1.0f}, 0.5f, glm::vec3{0, 0, 1});
  node->setAnimationOptionalFrame(&anim(0), core::Frame{14});
  // Every iteration overwrites all three patches, so a patch left over from an earlier pass, or
  // one applied to the wrong bone, would no longer match keyframePose.
  for(const auto& patches : {std::array{identity, patch, identity}, std::array{identity, identity, patch},
        std::array{identity, identity, identity}})
  {
    for(std::size_t i = 0; i < 3; ++i)
      node->getMeshPart(i).patch = patches[i];
    node->computePose(true);
    const auto k1 = keyframePose(1, patches);
    const auto k2 = keyframePose(2, patches);
    for(std::size_t i = 0; i < 3; ++i)
    {
      SCOPED_TRACE(i);
      expectNear(node->getMeshPart(i).poseMatrix, k1[i]);
      expectNear(node->getMeshPart(i).nextPoseMatrix, k1[i] * 0.75f + k2[i] * 0.25f);
    }
  }
}

TEST_F(SkeletalNodeTest, BoundingBoxAndBoneSpheres)
{
  node->setAnimationOptionalFrame(&anim(0), core::Frame{16});
  // At frame 16 the box lies halfway between those of keyframes 1 and 2, and fractional ends are
  // truncated into whole lengths.
  const auto box = node->getBoundingBox();
  EXPECT_EQ(box.x, (core::Interval<core::Length>{core::Length{-100}, core::Length{150}}));
  // truncated toward zero from -150.5
  EXPECT_EQ(box.y, (core::Interval<core::Length>{core::Length{-150}, core::Length{100}}));

  // The local translation must appear in every sphere's transform, which is that matrix multiplied
  // by the bone's pose.
  node->setLocalMatrix(translation(1000, 0, 0));
  node->getMeshPart(1).poseMatrix = glm::mat4{0.0f}; // replaced by the recomputed pose
  // The zeroed pose of bone 1 would show up in its sphere unless collectBoneSpheres poses the node
  // again first.
  const auto spheres = node->collectBoneSpheres();
  ASSERT_EQ(spheres.size(), 3u);
  expectNear(spheres[1].transform, translation(1000, 0, 0) * node->getMeshPart(1).poseMatrix);
  // Centre and radius stay in the bone's own terms: the 1000-unit translation does not move the
  // centre.
  EXPECT_EQ(spheres[0].center, (core::GenericVec<core::Length>{core::Length{1}, core::Length{2}, core::Length{3}}));
  EXPECT_EQ(spheres[2].radius, core::Length{30});
}

TEST_F(SkeletalNodeTest, SmoothingAndMatrixBuffers)
{
  auto& part = node->getMeshPart(0);
  const glm::mat4 a{2.0f};
  const glm::mat4 b{7.0f};
  part.poseMatrix = a;
  // After resetSmoothing, the next blend takes the pose as it is, so the first smoothed value is
  // exactly a.
  node->resetSmoothing();
  node->blendMeshParts();
  EXPECT_EQ(part.smoothedPoseMatrix, a);
  part.poseMatrix = b;
  // From then on each blend moves 80% of the way toward the new pose. With diagonals of a = 2 and
  // b = 7, the smoothed diagonal is 0.8·7 + 0.2·2 = 6.
  node->blendMeshParts();
  expectNear(part.smoothedPoseMatrix, b * 0.8f + a * 0.2f);
  EXPECT_TRUE(part.smoothedNextPoseValid);

  const auto read = [](const SkeletalModelNode::MatricesBuffer& buffer)
  {
    std::vector<glm::mat4> data(buffer.size());
    glGetNamedBufferSubData(
      buffer.getHandle(), 0, static_cast<GLsizeiptr>(data.size() * sizeof(glm::mat4)), data.data());
    return data;
  };
  // The callback says whether smoothing is on. With it off, the buffer receives the raw pose b.
  const auto& raw = node->getMeshMatricesBuffer([] { return false; });
  ASSERT_EQ(raw.size(), 3u);
  EXPECT_EQ(read(raw)[0], b);
  const auto& smoothed = node->getMeshMatricesBuffer([] { return true; });
  // Smoothed or not, the node hands out the same buffer object and refills its contents, so
  // callers must not hold on to earlier data.
  EXPECT_EQ(&smoothed, &raw);
  expectNear(read(smoothed)[0], b * 0.8f + a * 0.2f);
  EXPECT_EQ(read(smoothed)[1], node->getMeshPart(1).poseMatrix); // never smoothed: the pose

  // The next-pose matrices live in a buffer of their own.
  const auto& next = node->getNextMeshMatricesBuffer([] { return false; });
  EXPECT_NE(&next, &raw);
  EXPECT_EQ(read(next)[2], node->getMeshPart(2).nextPoseMatrix);

  node->clearMeshParts();
  // After clearMeshParts the buffer shrinks to zero matrices instead of keeping the three old
  // ones.
  const auto& empty = node->getMeshMatricesBuffer([] { return true; });
  EXPECT_EQ(empty.size(), 0u);
}

TEST_F(SkeletalNodeTest, EveryChangeOfTheMatricesIsUploadedAtTheNextDraw)
{
  // A model is drawn in several passes a frame; the draws after the first find the uploaded copies up to date. Each
  // case draws, changes the matrices through one path, and expects the next draw to upload what the parts give.
  const auto read = [](const SkeletalModelNode::MatricesBuffer& buffer)
  {
    std::vector<glm::mat4> data(buffer.size());
    glGetNamedBufferSubData(
      buffer.getHandle(), 0, static_cast<GLsizeiptr>(data.size() * sizeof(glm::mat4)), data.data());
    return data;
  };
  // Builds what a draw should upload: for each bone, the smoothed matrix when smoothing is asked
  // for and its valid flag is set, otherwise the plain one.
  const auto expected = [this](bool smoothing, bool next)
  {
    std::vector<glm::mat4> data;
    for(std::size_t i = 0; i < node->getBoneCount(); ++i)
    {
      const auto& part = std::as_const(*node).getMeshPart(i);
      if(next)
        data.emplace_back(smoothing && part.smoothedNextPoseValid ? part.smoothedNextPoseMatrix : part.nextPoseMatrix);
      else
        data.emplace_back(smoothing && part.smoothedPoseValid ? part.smoothedPoseMatrix : part.poseMatrix);
    }
    return data;
  };
  // smoothed poses that differ from the poses: A smoothed, B posed
  const auto smoothedApart = [this]
  {
    // After the reset, the blend leaves smoothed matrices of 2 and 3. The poses then move to 5 and
    // 6, so smoothing on and smoothing off must upload different data.
    node->resetSmoothing();
    node->getMeshPart(0).poseMatrix = glm::mat4{2.0f};
    node->getMeshPart(0).nextPoseMatrix = glm::mat4{3.0f};
    node->blendMeshParts();
    node->getMeshPart(0).poseMatrix = glm::mat4{5.0f};
    node->getMeshPart(0).nextPoseMatrix = glm::mat4{6.0f};
  };
  struct Case
  {
    const char* path;
    std::function<void()> before;
    bool smoothingBefore;
    std::function<void()> change;
    bool smoothingAfter;
  };
  // Each case changes the matrices through one route: a direct write to a part, a new frame, a
  // smoothing step or reset, or only a different smoothing answer with nothing else changed.
  const std::vector<Case> cases{
    {"a part changed through getMeshPart", [] {}, false,
      [this]
      {
        node->getMeshPart(1).poseMatrix = glm::mat4{4.0f};
        node->getMeshPart(2).nextPoseMatrix = glm::mat4{7.0f};
      },
      false},
    {"the pose of another frame", [this] { node->setAnimationOptionalFrame(&anim(0), core::Frame{10}); }, false,
      [this]
      {
        node->setAnimationOptionalFrame(&anim(0), core::Frame{16});
        node->computePose(true);
      },
      false},
    {"a smoothing step", smoothedApart, true, [this] { node->blendMeshParts(); }, true},
    {"smoothing reset", smoothedApart, true, [this] { node->resetSmoothing(); }, true},
    {"smoothing switched on", smoothedApart, false, [] {}, true},
    {"smoothing switched off", smoothedApart, true, [] {}, false},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.path);
    // computePose(true) after before() gives every case valid next poses, so the first uploads
    // match expected().
    c.before();
    node->computePose(true);
    // The callbacks capture c by reference and are used only within this iteration, while c is
    // still alive.
    const std::function<bool()> before{[&c] { return c.smoothingBefore; }};
    // twice, as in the passes of a frame
    for(int pass = 0; pass < 2; ++pass)
    {
      // Both passes must read the same data, so a second draw in a frame neither loses nor redoes
      // an upload incorrectly.
      ASSERT_EQ(read(node->getMeshMatricesBuffer(before)), expected(c.smoothingBefore, false));
      ASSERT_EQ(read(node->getNextMeshMatricesBuffer(before)), expected(c.smoothingBefore, true));
    }
    const auto uploaded = read(node->getMeshMatricesBuffer(before));
    const auto uploadedNext = read(node->getNextMeshMatricesBuffer(before));

    c.change();
    const std::function<bool()> after{[&c] { return c.smoothingAfter; }};
    const auto& current = node->getMeshMatricesBuffer(after);
    const auto& next = node->getNextMeshMatricesBuffer(after);
    // Guards the case itself: if a change left the expected data equal to the first upload, a
    // buffer that never uploaded again would still pass.
    EXPECT_TRUE(expected(c.smoothingAfter, false) != uploaded || expected(c.smoothingAfter, true) != uploadedNext)
      << "the change leaves the matrices as they were";
    EXPECT_EQ(read(current), expected(c.smoothingAfter, false));
    EXPECT_EQ(read(next), expected(c.smoothingAfter, true));
  }
}

TEST_F(SkeletalNodeTest, CullingFollowsTheFrameAndTheAnimation)
{
  // Moved 250 to the right, the node is seen while its frame's first keyframe is 0 (x -100..100, enlarged to
  // -200..200) or 1 (x -100..201, enlarged to -250..351), and culled while it is keyframe 3 (a single point); asked
  // twice per frame, as in the passes of a frame, and back and forth between the frames and animations.
  const auto scale = glm::scale(glm::mat4{1.0f}, glm::vec3{1.0f / 100.0f});
  node->setLocalMatrix(translation(250, 0, 0));
  struct Case
  {
    uint16_t animation;
    int32_t frame;
    bool culled;
  };
  // The answers alternate between culled and seen, and the animation switches back and forth. A
  // cached answer that ignored the frame or the animation would therefore fail at least one case.
  for(const auto& c : {Case{0, 10, false}, Case{0, 22, true}, Case{0, 11, false}, Case{0, 22, true},
        Case{1, 3, true}, Case{1, 1, false}, Case{0, 22, true}, Case{0, 14, false}})
  {
    SCOPED_TRACE(testing::Message() << "animation " << c.animation << ", frame " << c.frame);
    node->setAnimationOptionalFrame(&anim(c.animation), core::Frame{c.frame});
    EXPECT_EQ(node->canBeCulled(scale), c.culled);
    EXPECT_EQ(node->canBeCulled(scale), c.culled) << "asked again";
  }
}

TEST_F(SkeletalNodeTest, CullingTestsTheEnlargedBoxAgainstTheScreen)
{
  // keyframe 0: x -100..100 enlarged to -200..200, y -200..100 to -350..250
  node->setAnimationOptionalFrame(&anim(0), core::Frame{10});
  // The scale maps 100 units to 1, the edge of the screen. In the cases, 301 puts the box's left
  // edge of -200 at 101, past the edge, while 299 puts it at 99, inside.
  const auto scale = glm::scale(glm::mat4{1.0f}, glm::vec3{1.0f / 100.0f});
  struct Case
  {
    float shiftX, shiftY;
    bool culled;
  };
  // in render space y is flipped: the box covers -250..350
  for(const auto& c : {Case{0, 0, false}, Case{301, 0, true}, Case{299, 0, false}, Case{-301, 0, true},
        Case{0, 351, true}, Case{0, 349, false}, Case{0, -451, true}, Case{0, -449, false}})
  {
    SCOPED_TRACE(testing::Message() << c.shiftX << ", " << c.shiftY);
    // The vertical limits work the same way: 351 puts the lower edge of -250 at 101, and -451 puts
    // the upper edge of 350 at -101, both past ±100.
    node->setLocalMatrix(translation(c.shiftX, c.shiftY, 0));
    EXPECT_EQ(node->canBeCulled(scale), c.culled);
  }
  // a box of zero size still projects its single point
  node->setAnimationOptionalFrame(&anim(0), core::Frame{22});
  // Keyframe 3's single point sits at the node's origin: moved by 101 it lies past the edge at
  // 100, and moved by 99 it lies inside.
  node->setLocalMatrix(translation(101, 0, 0));
  EXPECT_TRUE(node->canBeCulled(scale));
  node->setLocalMatrix(translation(99, 0, 0));
  EXPECT_FALSE(node->canBeCulled(scale));
}
} // namespace

namespace
{
using skeletaltest::RenderMeshData;

TEST_F(SkeletalNodeTest, RebuildsOnlyWhenAPartChanged)
{
  const auto initial = node->getRenderable();
  // Neither a rebuild with nothing changed nor a new patch causes a merge, because patches affect
  // only poses.
  node->rebuildMesh();
  node->getMeshPart(1).patch = glm::mat4{2.0f};
  node->rebuildMesh();
  EXPECT_EQ(world.merges.merges, 1);
  EXPECT_EQ(node->getRenderable(), initial);

  struct Case
  {
    const char* name;
    std::function<void(SkeletalModelNode&)> change;
    std::vector<std::size_t> boneIndices; // of the appended parts, in order
  };
  // The copy has equal data in a different object. The case still expects a merge, so a different
  // mesh pointer counts as a change.
  const auto same = std::make_shared<RenderMeshData>(*world.mesh(1));
  const std::vector<Case> cases{
    {"equal data in another object", [&](SkeletalModelNode& n) { n.getMeshPart(1).mesh = same; }, {0, 1, 2}},
    {"no mesh", [](SkeletalModelNode& n) { n.getMeshPart(0).mesh = nullptr; }, {1, 2}},
    {"hidden", [](SkeletalModelNode& n) { n.getMeshPart(1).visible = false; }, {0, 2}},
    {"reflective alpha", [](SkeletalModelNode& n) { n.getMeshPart(2).reflective.a = 1; }, {0, 1, 2}},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Each case uses a new node, so every change is measured against a freshly merged start; its
    // false shadow flag is checked in the recorder below.
    auto fresh = std::make_shared<SkeletalModelNode>("fresh", &world, &world.model, false);
    auto s = state(0);
    fresh->initMeshParts(s);
    const auto before = world.merges.merges;
    c.change(*fresh);
    fresh->rebuildMesh();
    EXPECT_EQ(world.merges.merges, before + 1);
    std::vector<std::size_t> indices;
    // world.merges.parts is expected to hold the parts of the latest merge, so these are the bone
    // indices of the parts appended there.
    for(const auto& part : world.merges.parts)
      indices.emplace_back(part.boneIndex);
    EXPECT_EQ(indices, c.boneIndices);
    EXPECT_FALSE(world.merges.shadowCaster);
    // A second rebuild with nothing changed must not merge again.
    fresh->rebuildMesh();
    EXPECT_EQ(world.merges.merges, before + 1);
  }
}

TEST_F(SkeletalNodeTest, HiddenPartsAndReflectiveColours)
{
  for(std::size_t i = 0; i < 3; ++i)
    node->getMeshPart(i).visible = false;
  // With every part hidden, the rebuild appends nothing and leaves no renderable.
  node->rebuildMesh();
  EXPECT_EQ(node->getRenderable(), nullptr);
  EXPECT_TRUE(world.merges.parts.empty());

  node->getMeshPart(2).visible = true;
  node->getMeshPart(2).reflective = glm::u8vec4{255, 192, 64, 255};
  node->rebuildMesh();
  EXPECT_NE(node->getRenderable(), nullptr);
  ASSERT_EQ(world.merges.parts.size(), 1u);
  // Skipped bones keep their numbering, so the only part appended still carries bone index 2.
  EXPECT_EQ(world.merges.parts[0].mesh, world.mesh(2).get());
  EXPECT_EQ(world.merges.parts[0].boneIndex, 2u);
  EXPECT_EQ(world.merges.parts[0].reflective, (glm::u8vec4{255, 192, 64, 255}));

  node->getMeshPart(0).visible = true;
  node->rebuildMesh();
  ASSERT_EQ(world.merges.parts.size(), 2u);
  // Parts are appended in bone order, so bone 0 now comes first, with the reflective colour it had
  // by default.
  EXPECT_EQ(world.merges.parts[0].reflective, glm::u8vec4{0});
}

TEST_F(SkeletalNodeTest, AFailedMergeKeepsThePreviousRenderable)
{
  const auto previous = node->getRenderable();
  const auto huge = skeletaltest::meshOfTriangles(4);
  // throwOn makes the merge recorder fail on this mesh, and the test expects the resulting
  // narrowing_error to reach the caller of rebuildMesh.
  world.merges.throwOn = huge.get();
  node->getMeshPart(0).visible = false;
  node->getMeshPart(1).mesh = huge;
  node->getMeshPart(2).visible = false;
  EXPECT_THROW(node->rebuildMesh(), gsl_lite::narrowing_error);
  EXPECT_EQ(node->getRenderable(), previous);
  // the parts before the failing one count as merged
  EXPECT_FALSE(node->getMeshPart(0).lastVisible);
  // Part 2 comes after the failing part 1, so it still holds the visibility of the last successful
  // merge.
  EXPECT_TRUE(node->getMeshPart(2).lastVisible);

  world.merges.throwOn = nullptr;
  // The retry still finds parts that differ from what was last merged, and this time it appends
  // bone 1 alone.
  node->rebuildMesh();
  ASSERT_EQ(world.merges.parts.size(), 1u);
  EXPECT_EQ(world.merges.parts[0].boneIndex, 1u);
}

TEST_F(SkeletalNodeTest, ModelWithoutBones)
{
  auto model = world.model;
  model.bones.clear();
  auto empty = std::make_shared<SkeletalModelNode>("empty", &world, &model, false);
  auto s = state(0);
  empty->initMeshParts(s);
  EXPECT_EQ(empty->getBoneCount(), 0u);
  EXPECT_EQ(empty->getRenderable(), nullptr);
  // Even without bones, initMeshParts reports the state of animation 0.
  EXPECT_EQ(s, state(1));
}

// The skeleton as a model object keeps it.
struct Holder
{
  // A reference, so deserialising through Holder fills the caller's own pointer.
  std::shared_ptr<SkeletalModelNode>& skeleton;

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("skeleton", skeleton);
  }
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser) const
  {
    ser("skeleton", skeleton);
  }
};

// A skeleton loaded into an existing node.
struct InPlace
{
  SkeletalModelNode& node;
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser) const
  {
    // Deserialising into an existing node keeps that object, including its name.
    ser("skeleton", node);
  }
};

std::string saveText(TestWorld& world, std::shared_ptr<SkeletalModelNode>& node)
{
  // Writes through a new file and reads the text back, so tests can search and edit the YAML.
  const auto path = testsupport::freshTempDir("qe-skeleton") / "skeleton.yaml";
  {
    serialization::YAMLDocument<false> doc{path};
    doc.serialize("doc", &world, Holder{node});
    doc.write();
  }
  // The inner scope has already ended the document's lifetime before the file is opened for
  // reading.
  std::ifstream file{path};
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void loadText(TestWorld& world, const std::string& text, std::shared_ptr<SkeletalModelNode>& node)
{
  // Parses from memory, so edited text needs no file.
  const auto doc = serialization::YAMLDocument<true>::fromText(text);
  doc.deserialize("doc", &world, Holder{node});
}

TEST_F(SkeletalNodeTest, SavegameRoundTrip)
{
  node->setAnimationOptionalFrame(&anim(0), core::Frame{15});
  node->getMeshPart(0).patch = translation(1, 2, 3);
  node->getMeshPart(1).mesh = nullptr;
  node->getMeshPart(2).mesh = world.mesh(0);
  node->getMeshPart(2).visible = false;
  node->getMeshPart(2).reflective = glm::u8vec4{1, 2, 3, 4};
  // Blending, rebuilding and posing before the save give the node smoothed matrices, a renderable
  // and current poses. The load must not restore the first two, but must recompute the poses.
  node->blendMeshParts();
  node->rebuildMesh();
  node->computePose(true);
  const auto text = saveText(world, node);
  EXPECT_NE(text.find("id: skeleton"), std::string::npos) << text;
  EXPECT_NE(text.find("model: !<skeletalmodel> 7"), std::string::npos) << text;
  EXPECT_NE(text.find("anim: !<element> 0"), std::string::npos) << text;
  EXPECT_NE(text.find("frame: !<frame> 15"), std::string::npos) << text;
  // Bone 1's removed mesh is written as null.
  EXPECT_NE(text.find("mesh: !!null ~"), std::string::npos) << text;
  // parts 0 and 2 share the geometry's mesh 0
  const auto first = text.find("mesh: !<mesh> 0");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_NE(text.find("mesh: !<mesh> 0", first + 1), std::string::npos) << text;

  std::shared_ptr<SkeletalModelNode> loaded;
  // Counted before loading, so the check below sees the one merge the loaded node makes.
  const auto mergesBefore = world.merges.merges;
  loadText(world, text, loaded);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->getName(), "skeleton");
  EXPECT_EQ(&loaded->getModel(), &world.model);
  EXPECT_EQ(loaded->getAnim(), &anim(0));
  EXPECT_EQ(loaded->getFrame(), core::Frame{15});
  EXPECT_TRUE(loaded->isShadowCaster());
  ASSERT_EQ(loaded->getBoneCount(), 3u);
  for(std::size_t i = 0; i < 3; ++i)
  {
    SCOPED_TRACE(i);
    const auto& saved = node->getMeshPart(i);
    const auto& part = loaded->getMeshPart(i);
    EXPECT_EQ(part.patch, saved.patch);
    EXPECT_EQ(part.mesh, saved.mesh);
    EXPECT_EQ(part.visible, saved.visible);
    EXPECT_EQ(part.reflective, glm::u8vec4{0});
    EXPECT_FALSE(part.smoothedPoseValid);
    // the deferred step posed the node again
    expectNear(part.poseMatrix, saved.poseMatrix);
    expectNear(part.nextPoseMatrix, saved.nextPoseMatrix);
  }
  // Loading merges exactly once for the new node.
  EXPECT_EQ(world.merges.merges, mergesBefore + 1);
  EXPECT_NE(loaded->getRenderable(), nullptr);

  // a loaded node keeps its parts when the object initialises it
  auto s = state(0);
  loaded->initMeshParts(s);
  EXPECT_EQ(loaded->getFrame(), core::Frame{15});
}

TEST_F(SkeletalNodeTest, SavegameDetails)
{
  // a pose's translation is the 13th to 15th number of its matrix
  node->getMeshPart(0).patch = translation(11, 12, 13);
  node->setAnimationOptionalFrame(&anim(0), core::Frame{10});
  auto text = saveText(world, node);
  {
    // Reads the 16 list items after "patch:". The matrix is written column by column, so the
    // translation shows up as items 13 to 15.
    std::istringstream lines{text.substr(text.find("patch:"))};
    std::string line;
    std::getline(lines, line);
    std::vector<std::string> numbers;
    for(int i = 0; i < 16 && std::getline(lines, line); ++i)
      numbers.emplace_back(line.substr(line.find("- ") + 2));
    EXPECT_EQ(numbers,
      (std::vector<std::string>{"1", "0", "0", "0", "0", "1", "0", "0", "0", "0", "1", "0", "11", "12", "13", "1"}))
      << text;
  }

  // "id" does not rename a node loaded in place
  const auto renamed = [&text]()
  {
    auto t = text;
    // 12 is the length of "id: skeleton", so only that key and its value are replaced.
    t.replace(t.find("id: skeleton"), 12, "id: other");
    return t;
  }();
  auto existing = std::make_shared<SkeletalModelNode>("kept", &world, &world.model, false);
  const auto doc = serialization::YAMLDocument<true>::fromText(renamed);
  doc.deserialize("doc", &world, InPlace{*existing});
  EXPECT_EQ(existing->getName(), "kept");
  // InPlace still applies the saved shadow flag, even though "kept" was created with false.
  EXPECT_TRUE(existing->isShadowCaster());
  std::shared_ptr<SkeletalModelNode> created;
  loadText(world, renamed, created);
  EXPECT_EQ(created->getName(), "other");

  // no animation
  auto bare = std::make_shared<SkeletalModelNode>("bare", &world, &world.model, false);
  text = saveText(world, bare);
  // A node that was never initialised writes null for its animation and loads back without bones.
  EXPECT_NE(text.find("anim: !!null ~"), std::string::npos) << text;
  std::shared_ptr<SkeletalModelNode> loadedBare;
  loadText(world, text, loadedBare);
  EXPECT_EQ(loadedBare->getAnim(), nullptr);
  EXPECT_EQ(loadedBare->getBoneCount(), 0u);
}

TEST_F(SkeletalNodeTest, SavegameFailures)
{
  // The capture collects what the failing contract checks log; cases with an empty message look
  // for it there.
  testsupport::LogCapture log;
  const auto text = saveText(world, node);
  struct Case
  {
    const char* name;
    std::string from, to;
    std::string message; // empty: a contract failure
  };
  // Each case replaces one value in an otherwise valid save and expects the loader's error text to
  // contain the given message.
  const std::vector<Case> cases{
    {"animation beyond the list", "anim: !<element> 0", "anim: !<element> 2", "invalid vector subscript"},
    {"mesh beyond the list", "mesh: !<mesh> 2", "mesh: !<mesh> 4", "invalid vector subscript"},
    {"unknown model", "model: !<skeletalmodel> 7", "model: !<skeletalmodel> 8", "the level has no model of type 8"},
    {"no model", "model: !<skeletalmodel> 7", "model: !<skeletalmodel> 65535",
      "a skeletal model node needs a model, but got none"},
    {"model without its tag", "model: !<skeletalmodel> 7", "model: 7", "Expected tag"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    auto broken = text;
    const auto at = broken.find(c.from);
    ASSERT_NE(at, std::string::npos);
    // Only the first occurrence is replaced, so a value that appears several times changes in one
    // place only.
    broken.replace(at, c.from.size(), c.to);
    std::shared_ptr<SkeletalModelNode> loaded;
    try
    {
      loadText(world, broken, loaded);
      ADD_FAILURE() << "loaded";
    }
    catch(const std::exception& e)
    {
      if(c.message.empty())
        EXPECT_TRUE(log.contains("Assertion failure")) << e.what();
      else
        EXPECT_NE(std::string{e.what()}.find(c.message), std::string::npos) << e.what();
    }
  }

  // a model the geometry does not hold cannot be saved
  auto model = world.model;
  auto stray = std::make_shared<SkeletalModelNode>("stray", &world, &model, false);
  // The node refers to a copy of the model at another address, which the save cannot match to any
  // of the world's models.
  EXPECT_THROW(saveText(world, stray), std::exception);
}
} // namespace
