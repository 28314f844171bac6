#include "engine/skeletalmodelnode.h"

#include "core/elementat.h"
#include "engine/world/animationchecks.h"
#include "render/scene/mesh.h"
#include "serialization/exception.h"
#include "util/helpers.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <span>
#include <stdexcept>
#include <string>

namespace engine
{
namespace
{
// The transition case that leads from the animation at the frame towards the goal state; the first matching
// case of any record for that state. A case whose target the level did not have (dropped while loading) is never
// taken.
const world::TransitionCase* findTransition(
  const world::Animation& anim, core::Frame frame, core::AnimStateId goalState)
{
  if(anim.stateId == goalState)
    return nullptr;
  for(const auto& transitions : anim.transitions)
  {
    if(transitions.stateId != goalState)
      continue;
    for(const auto& transitionCase : transitions.transitionCases)
      if(transitionCase.targetAnimation != nullptr && transitionCase.firstFrame <= frame &&
         frame <= transitionCase.lastFrame)
        return &transitionCase;
  }
  return nullptr;
}

// bit for bit, so that a patch that only looks like the identity is applied
bool isIdentity(const glm::mat4& m) noexcept
{
  static const glm::mat4 identity{1.0f};
  return std::memcmp(&m, &identity, sizeof(glm::mat4)) == 0;
}
} // namespace

SkeletalModelNode::SkeletalModelNode(const std::string& name, gsl_lite::not_null<const SkeletalModelWorld*> world,
  gsl_lite::not_null<const world::SkeletalModelType*> model, bool shadowCaster)
    : Node{name}, m_world{world}, m_model{model}, m_shadowCaster{shadowCaster}
{
}

SkeletalModelNode::~SkeletalModelNode()
{
  m_nextMeshMatrices.buffer.reset();
  m_meshMatrices.buffer.reset();
  m_meshParts.clear();
}

SkeletalModelNode::MeshPart& SkeletalModelNode::getMeshPart(std::size_t index)
{
  // the caller may change the part's matrices
  partsChanged();
  return core::elementAt(m_meshParts, index);
}

const SkeletalModelNode::MeshPart& SkeletalModelNode::getMeshPart(std::size_t index) const
{
  return core::elementAt(m_meshParts, index);
}

// animation state

bool SkeletalModelNode::staysOutOf(const world::Animation& animation)
{
  // the level's keyframes cannot pose the animation (the world warned of it when the level started): the skeleton
  // keeps its animation, from its first frame again when it ran past the last
  if(m_anim == nullptr || m_world->getAnimationTables().isPosable(animation))
    return false;
  if(m_frame < m_anim->firstFrame || m_frame > m_anim->lastFrame)
    m_frame = m_anim->firstFrame;
  return true;
}

bool SkeletalModelNode::setAnimation(
  core::AnimStateId& stateId, gsl_lite::not_null<const world::Animation*> animation, core::Frame& frame)
{
  if(staysOutOf(*animation))
    return false;
  if(frame < animation->firstFrame || frame > animation->lastFrame)
    frame = animation->firstFrame;
  m_anim = animation.get();
  m_frame = frame;
  stateId = animation->stateId;
  return true;
}

void SkeletalModelNode::setAnimationOptionalFrame(
  gsl_lite::not_null<const world::Animation*> animation, const std::optional<core::Frame>& frame)
{
  if(staysOutOf(*animation))
    return;
  m_anim = animation.get();
  m_frame = frame.value_or(animation->firstFrame);
}

void SkeletalModelNode::setAnimationAtLocalFrame(
  gsl_lite::not_null<const world::Animation*> animation, core::Frame localFrame)
{
  setAnimationOptionalFrame(animation, animation->firstFrame + localFrame);
}

core::Frame SkeletalModelNode::getFrameInAnimation() const
{
  gsl_Expects(m_anim != nullptr);
  return m_frame - m_anim->firstFrame;
}

core::Speed SkeletalModelNode::getAnimationSpeed() const
{
  gsl_Expects(m_anim != nullptr);
  return core::Speed{(m_anim->acceleration * getFrameInAnimation().get() + m_anim->speed) / 65536};
}

core::Speed SkeletalModelNode::getAnimationAcceleration() const
{
  gsl_Expects(m_anim != nullptr);
  return core::Speed{m_anim->acceleration / 65536};
}

bool SkeletalModelNode::handleTransition(core::AnimStateId& currentState, core::AnimStateId goalState)
{
  gsl_Expects(m_anim != nullptr);
  const auto* transitionCase = findTransition(*m_anim, m_frame, goalState);
  if(transitionCase == nullptr)
    return false;
  gsl_Assert(transitionCase->targetAnimation != nullptr);
  auto frame = transitionCase->targetFrame;
  return setAnimation(currentState, transitionCase->targetAnimation, frame);
}

// pose

SkeletalModelNode::KeyframePair SkeletalModelNode::getKeyframePair(
  const world::Animation& anim, core::Frame frame) const
{
  gsl_Expects(frame >= anim.firstFrame && frame <= anim.lastFrame);
  gsl_Expects(static_cast<bool>(anim.frames));
  const auto& tables = m_world->getAnimationTables();

  const auto d = (frame - anim.firstFrame).get();
  const auto segment = anim.segmentLength.get();
  const auto k = d / segment;
  const auto r = d % segment;

  KeyframePair pair;
  // every record on the way is checked against the pose data before its successor is located; the walk goes on
  // from the keyframe the previous call of the same animation found, when that lies on the way
  gsl_Assert(tables.isValid(anim.frames));
  auto& cursor = m_keyframeCursor;
  if(cursor.animation != &anim || cursor.index > k)
    cursor = {&anim, 0, anim.frames};
  cursor.keyframe = cursor.keyframe.advance(static_cast<std::size_t>(k - cursor.index));
  cursor.index = k;
  pair.firstKeyframe = cursor.keyframe;
  if(r == 0)
  {
    pair.secondKeyframe = pair.firstKeyframe;
    pair.bias = 0.0f;
    return pair;
  }
  pair.secondKeyframe = pair.firstKeyframe.next();
  pair.bias = static_cast<float>(r) / static_cast<float>(segment);
  return pair;
}

SkeletalModelNode::KeyframePair SkeletalModelNode::getKeyframePair() const
{
  gsl_Expects(m_anim != nullptr);
  return getKeyframePair(*m_anim, m_frame);
}

SkeletalModelNode::KeyframePair SkeletalModelNode::getNextKeyframePair() const
{
  gsl_Expects(m_anim != nullptr);
  return getKeyframePair(*m_anim, std::min(m_frame + core::Frame{1}, m_anim->lastFrame));
}

void SkeletalModelNode::poseKeyframe(
  const world::Keyframe& keyframe, std::size_t count, std::size_t firstBone, std::vector<glm::mat4>& pose)
{
  const auto& bones = m_model->bones;
  const auto numValues = keyframe.numValues();
  pose.resize(count);
  // The matrix stack holds copies of poses of bones already walked: it is kept as their indices. Bones before
  // firstBone keep their pose, their walk only rebuilds the stack.
  auto& stack = m_poseStack;
  stack.clear();
  stack.emplace_back(0);
  if(firstBone == 0)
  {
    const glm::vec3 position{static_cast<float>(keyframe.positionValue(0)),
      -static_cast<float>(keyframe.positionValue(1)), -static_cast<float>(keyframe.positionValue(2))};
    glm::mat4 root = glm::translate(glm::mat4{1.0f}, position);
    if(numValues > 0)
      root *= keyframe.rotationMatrix(0);
    pose[0] = isIdentity(m_meshParts[0].patch) ? root : root * m_meshParts[0].patch;
  }

  for(std::size_t i = 1; i < count; ++i)
  {
    const auto& bone = bones[i];
    // a pop that would leave nothing to continue from keeps the root's matrix
    if(bone.popMatrix && stack.size() > 1)
      stack.pop_back();
    if(bone.pushMatrix)
      stack.emplace_back(stack.back());
    if(i >= firstBone)
    {
      // translating in place and leaving out an identity patch give the values of the full matrix products
      auto matrix = glm::translate(pose[stack.back()], bone.position);
      if(i < numValues)
        matrix *= keyframe.rotationMatrix(i);
      const auto& patch = m_meshParts[i].patch;
      pose[i] = isIdentity(patch) ? matrix : matrix * patch;
    }
    stack.back() = i;
  }
}

std::size_t SkeletalModelNode::keepValidKeyframePoses(std::size_t count)
{
  // the first bone whose patch differs from the one the kept poses were computed with
  std::size_t firstChanged = 0;
  if(m_posedModel == m_model.get() && m_posedPatches.size() == count)
  {
    while(firstChanged < count
          && std::memcmp(&m_posedPatches[firstChanged], &m_meshParts[firstChanged].patch, sizeof(glm::mat4)) == 0)
      ++firstChanged;
  }
  m_posedModel = m_model.get();
  m_posedPatches.resize(count);
  for(std::size_t i = firstChanged; i < count; ++i)
    m_posedPatches[i] = m_meshParts[i].patch;
  for(auto& entry : m_keyframePoses)
  {
    entry.validBones = std::min(entry.validBones, firstChanged);
    entry.usedNow = false;
  }
  return firstChanged;
}

void SkeletalModelNode::computePose(bool withNextFrame)
{
  const auto count = std::min(m_model->bones.size(), m_meshParts.size());
  if(count == 0)
    return;

  // This tick's and the next frame's pose mix from up to four keyframes, mostly fewer (two frames of one
  // segment share theirs, and this tick's keyframes are mostly the previous tick's next ones): a keyframe's pose
  // is computed once and kept, as long as the model and the patches of its bones stay the same.
  (void)keepValidKeyframePoses(count);
  const auto poseOf = [this, count](const world::Keyframe& keyframe) -> const std::vector<glm::mat4>&
  {
    KeyframePose* entry = nullptr;
    for(auto& candidate : m_keyframePoses)
      if(candidate.validBones > 0 && candidate.keyframe == keyframe)
        entry = &candidate;
    if(entry == nullptr)
    {
      // four slots hold the at most four keyframes of one call
      const auto free = std::ranges::find_if(m_keyframePoses, [](const KeyframePose& candidate) { return !candidate.usedNow; });
      gsl_Assert(free != m_keyframePoses.end());
      entry = &*free;
      entry->keyframe = keyframe;
      entry->validBones = 0;
    }
    entry->usedNow = true;
    if(entry->validBones < count)
    {
      poseKeyframe(keyframe, count, entry->validBones, entry->pose);
      entry->validBones = count;
    }
    return entry->pose;
  };
  const auto mixInto = [this, count, &poseOf](const KeyframePair& pair, glm::mat4 MeshPart::*target)
  {
    const auto& first = poseOf(pair.firstKeyframe);
    // on a keyframe the mix is the keyframe's pose (the same bits)
    if(pair.secondKeyframe == pair.firstKeyframe && pair.bias == 0.0f)
    {
      for(std::size_t i = 0; i < count; ++i)
        m_meshParts[i].*target = first[i];
      return;
    }
    const auto& second = poseOf(pair.secondKeyframe);
    for(std::size_t i = 0; i < count; ++i)
      m_meshParts[i].*target = util::mix(first[i], second[i], pair.bias);
  };

  partsChanged();
  const auto current = getKeyframePair();
  mixInto(current, &MeshPart::poseMatrix);
  mixInto(withNextFrame ? getNextKeyframePair() : current, &MeshPart::nextPoseMatrix);
}

core::BoundingBox SkeletalModelNode::getBoundingBox() const
{
  const auto pair = getKeyframePair();
  const auto value = [&pair](std::size_t i)
  {
    const auto first = static_cast<float>(pair.firstKeyframe.boxValue(i));
    const auto second = static_cast<float>(pair.secondKeyframe.boxValue(i));
    return core::Length{static_cast<int32_t>(first * (1.0f - pair.bias) + second * pair.bias)};
  };
  return core::BoundingBox{{value(0), value(1)}, {value(2), value(3)}, {value(4), value(5)}};
}

SkeletalModelNode::BoneSpheres SkeletalModelNode::collectBoneSpheres()
{
  computePose(true);
  gsl_Expects(m_meshParts.size() == m_model->bones.size());
  const auto& modelMatrix = getModelMatrix();
  BoneSpheres spheres;
  spheres.reserve(m_meshParts.size());
  for(std::size_t i = 0; i < m_meshParts.size(); ++i)
  {
    const auto& bone = m_model->bones[i];
    spheres.emplace_back(Sphere{modelMatrix * m_meshParts[i].poseMatrix, bone.collisionCenter, bone.collisionRadius});
  }
  return spheres;
}

void SkeletalModelNode::blendMeshParts()
{
  const auto smooth = [](const glm::mat4& pose, glm::mat4& smoothed, bool& valid)
  {
    if(valid)
    {
      smoothed = util::mix(pose, smoothed, 0.2f);
    }
    else
    {
      smoothed = pose;
      valid = true;
    }
  };
  partsChanged();
  for(auto& part : m_meshParts)
  {
    smooth(part.poseMatrix, part.smoothedPoseMatrix, part.smoothedPoseValid);
    smooth(part.nextPoseMatrix, part.smoothedNextPoseMatrix, part.smoothedNextPoseValid);
  }
}

void SkeletalModelNode::resetSmoothing()
{
  partsChanged();
  for(auto& part : m_meshParts)
  {
    part.smoothedPoseValid = false;
    part.smoothedNextPoseValid = false;
  }
}

// rendering

bool SkeletalModelNode::canBeCulled(const glm::mat4& viewProjection) const
{
  if(m_cullingBox.animation == nullptr || m_cullingBox.animation != m_anim || m_cullingBox.frame != m_frame)
  {
    const auto keyframe = getKeyframePair().firstKeyframe;
    for(std::size_t axis = 0; axis < 3; ++axis)
    {
      const int32_t min = keyframe.boxValue(2 * axis);
      const int32_t max = keyframe.boxValue(2 * axis + 1);
      const int32_t half = (max - min) / 2;
      m_cullingBox.bounds[2 * axis] = static_cast<float>(min - half);
      m_cullingBox.bounds[2 * axis + 1] = static_cast<float>(max + half);
    }
    m_cullingBox.animation = m_anim;
    m_cullingBox.frame = m_frame;
  }
  const auto& box = m_cullingBox.bounds;

  // the model matrix is a cache of the node; bringing it up to date changes no observable state
  const auto mvp = viewProjection * const_cast<SkeletalModelNode*>(this)->getModelMatrix();
  // Each corner is mvp x (x, -y, -z, 1): the column products are taken once per bound rather than once per
  // corner, and summed in the order of the matrix-vector product, so that each corner comes out bit for bit the
  // same.
  std::array<glm::vec4, 6> columns{};
  for(std::size_t i = 0; i < 2; ++i)
  {
    columns[i] = mvp[0] * box[i];
    columns[2 + i] = mvp[1] * -box[2 + i];
    columns[4 + i] = mvp[2] * -box[4 + i];
  }
  float minX = 1000, minY = 1000, maxX = -1000, maxY = -1000;
  for(std::size_t corner = 0; corner < 8; ++corner)
  {
    const auto& x = columns[(corner & 1u) != 0 ? 1 : 0];
    const auto& y = columns[(corner & 2u) != 0 ? 3 : 2];
    const auto& z = columns[(corner & 4u) != 0 ? 5 : 4];
    auto p = (x + y) + (z + mvp[3]);
    p /= p.w;
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  return minX > 1 || minY > 1 || maxX < -1 || maxY < -1;
}

const SkeletalModelNode::MatricesBuffer& SkeletalModelNode::updateBuffer(UploadedMatrices& uploaded,
  const char* label, const std::function<bool()>& smooth, glm::mat4 MeshPart::*pose, glm::mat4 MeshPart::*smoothed,
  bool MeshPart::*smoothedValid) const
{
  // Runs for every drawn model in every pass of every frame, and a model is drawn in several passes per frame: the
  // buffer is written only when its matrices changed. Once the copy has been compared with the parts as they are
  // (the same version) for the same smoothing switch, it still holds what they give. Otherwise the parts are
  // compared with the uploaded copy in place, bit for bit (equal bits are equal contents); a changed one is copied
  // into it at once, and the run from the first changed matrix to the last is uploaded.
  const bool smoothing = smooth();
  if(uploaded.buffer != nullptr && uploaded.comparedVersion == m_partsVersion && uploaded.comparedSmoothing == smoothing)
    return *uploaded.buffer;
  uploaded.comparedVersion = m_partsVersion;
  uploaded.comparedSmoothing = smoothing;
  const auto source = [&](const MeshPart& part) -> const glm::mat4&
  {
    return smoothing && part.*smoothedValid ? part.*smoothed : part.*pose;
  };
  auto& contents = uploaded.contents;
  if(uploaded.buffer == nullptr || uploaded.buffer->size() != m_meshParts.size()
     || contents.size() != m_meshParts.size())
  {
    contents.clear();
    for(const auto& part : m_meshParts)
      contents.emplace_back(source(part));
    uploaded.buffer = std::make_unique<MatricesBuffer>(
      label, gl::api::BufferUsage::DynamicDraw, std::span<const glm::mat4>{contents});
    return *uploaded.buffer;
  }

  std::size_t first = m_meshParts.size();
  std::size_t end = 0;
  for(std::size_t i = 0; i < m_meshParts.size(); ++i)
  {
    const auto& matrix = source(m_meshParts[i]);
    if(std::memcmp(&matrix, &contents[i], sizeof(glm::mat4)) == 0)
      continue;
    contents[i] = matrix;
    first = std::min(first, i);
    end = i + 1;
  }
  if(first < end)
    uploaded.buffer->setSubData(std::span<const glm::mat4>{contents}.subspan(first, end - first), first);
  return *uploaded.buffer;
}

void SkeletalModelNode::createMatrixBuffers()
{
  // Both buffers for the parts as they are now, and the storage their uploads reuse: an object coming into view
  // mid-level makes nothing on its first draw.
  const auto create = [this](UploadedMatrices& uploaded, const char* label, glm::mat4 MeshPart::*pose)
  {
    // holds the unsmoothed poses: the first draw compares whatever its smoothing switch selects
    uploaded.comparedVersion.reset();
    uploaded.contents.clear();
    uploaded.contents.reserve(m_meshParts.size());
    for(const auto& part : m_meshParts)
      uploaded.contents.emplace_back(part.*pose);
    const std::span<const glm::mat4> data{uploaded.contents};
    if(uploaded.buffer != nullptr && uploaded.buffer->size() == data.size())
      uploaded.buffer->setSubData(data, 0);
    else
      uploaded.buffer = std::make_unique<MatricesBuffer>(label, gl::api::BufferUsage::DynamicDraw, data);
  };
  create(m_meshMatrices, MeshMatricesLabel, &MeshPart::poseMatrix);
  create(m_nextMeshMatrices, NextMeshMatricesLabel, &MeshPart::nextPoseMatrix);
}

const SkeletalModelNode::MatricesBuffer& SkeletalModelNode::getMeshMatricesBuffer(
  const std::function<bool()>& smooth) const
{
  return updateBuffer(m_meshMatrices, MeshMatricesLabel, smooth, &MeshPart::poseMatrix, &MeshPart::smoothedPoseMatrix,
    &MeshPart::smoothedPoseValid);
}

const SkeletalModelNode::MatricesBuffer& SkeletalModelNode::getNextMeshMatricesBuffer(
  const std::function<bool()>& smooth) const
{
  return updateBuffer(m_nextMeshMatrices, NextMeshMatricesLabel, smooth, &MeshPart::nextPoseMatrix,
    &MeshPart::smoothedNextPoseMatrix, &MeshPart::smoothedNextPoseValid);
}

// parts and the merged mesh

void SkeletalModelNode::initMeshParts(core::AnimStateId& stateId)
{
  if(!m_meshParts.empty())
    return;
  if(m_model->animations == nullptr)
    BOOST_THROW_EXCEPTION(
      std::runtime_error{"the model of type " + std::to_string(m_model->type.get()) + " has no animations"});
  buildMeshParts(*m_model->animations, stateId);
}

void SkeletalModelNode::replaceModel(
  gsl_lite::not_null<const world::SkeletalModelType*> model, std::size_t animation, core::AnimStateId& stateId)
{
  const auto& first =
    engine::world::getModelAnimation(m_world->getAnimationTables(), model->animations, model->type, animation);
  m_model = model;
  m_meshParts.clear();
  partsChanged();
  buildMeshParts(first, stateId);
}

void SkeletalModelNode::buildMeshParts(const world::Animation& animation, core::AnimStateId& stateId)
{
  auto frame = animation.firstFrame;
  setAnimation(stateId, gsl_lite::make_not_null(&animation), frame);
  m_meshParts.reserve(m_model->bones.size());
  for(const auto& bone : m_model->bones)
  {
    gsl_Assert(bone.mesh != nullptr);
    m_meshParts.emplace_back(bone.mesh);
  }
  partsChanged();
  m_forceMeshRebuild = true;
  rebuildMesh();
  computePose(true);
  createMatrixBuffers();
}

void SkeletalModelNode::clearMeshParts()
{
  m_meshParts.clear();
  partsChanged();
  m_forceMeshRebuild = true;
  rebuildMesh();
}

void SkeletalModelNode::rebuildMesh()
{
  if(!m_forceMeshRebuild)
  {
    const auto changed = std::any_of(m_meshParts.begin(), m_meshParts.end(),
      [](const MeshPart& part) {
        return part.visible != part.lastVisible || part.mesh != part.lastMesh || part.reflective != part.lastReflective;
      });
    if(!changed)
      return;
  }
  m_forceMeshRebuild = false;

  const auto merge = m_world->startSkeletalMeshMerge();
  gsl_Assert(merge != nullptr);
  for(auto& part : m_meshParts)
  {
    if(part.mesh != nullptr && part.visible)
      merge->append(*part.mesh, part.reflective);
    else
      merge->skip();
    part.lastVisible = part.visible;
    part.lastMesh = part.mesh;
    part.lastReflective = part.reflective;
  }

  if(!merge->hasGeometry())
  {
    setRenderable(nullptr);
    return;
  }
  const auto* world = m_world.get();
  auto mesh = merge->toMesh(
    m_shadowCaster, [world]() { return world->getAnimSmoothing(); }, [world]() { return world->getLightingMode(); },
    getName());
  gsl_Assert(mesh != nullptr);
  setRenderable(mesh);
}

// serialization

gsl_lite::not_null<const world::SkeletalModelType*> SkeletalModelNode::findModel(
  const SkeletalModelWorld& world, const ModelRef& model)
{
  // a savegame's model that the level lacks is a data error of the savegame
  if(model.type == 0xFFFF)
    BOOST_THROW_EXCEPTION(serialization::Exception{"a skeletal model node needs a model, but got none"});
  const auto* type = world.findAnimatedModelForType(core::TypeId{model.type});
  if(type == nullptr)
    BOOST_THROW_EXCEPTION(
      serialization::Exception{"the level has no model of type " + std::to_string(model.type)});
  return type;
}

std::optional<uint64_t> SkeletalModelNode::animationIndex() const
{
  if(m_anim == nullptr)
    return std::nullopt;
  const auto& animations = m_world->getAnimationTables().getAnimations();
  if(animations.empty())
    core::throwInvalidSubscript();
  return core::indexOf(animations, m_anim);
}

// Loading calls this last, with the model, the parts and the frame read: it also checks that the loaded node can be
// posed (parts for every bone of the model, or none yet; with parts an animation, and a frame inside it), else a
// serialization::Exception at the key of the damage.
const world::Animation* SkeletalModelNode::findAnimation(const AnimRef& anim) const
{
  const auto fail = [](const char* key, const std::string& message)
  {
    serialization::Exception error{message};
    error.addEnclosingKey(key);
    BOOST_THROW_EXCEPTION(error);
  };
  const world::Animation* found = nullptr;
  if(anim.index.has_value())
    found = &core::elementAt(m_world->getAnimationTables().getAnimations(), *anim.index);
  if(m_meshParts.empty())
    return found;
  if(m_meshParts.size() != m_model->bones.size())
    fail("parts",
      std::to_string(m_meshParts.size()) + " parts, but the model has " + std::to_string(m_model->bones.size())
        + " bones");
  if(found == nullptr)
    fail("anim", "a node with parts needs an animation, but got none");
  // the game never enters one
  if(!m_world->getAnimationTables().isPosable(*found))
    fail("anim", "the keyframes of animation " + std::to_string(*anim.index) + " do not lie whole in the pose data");
  if(m_frame < found->firstFrame || m_frame > found->lastFrame)
    fail("frame",
      "frame " + std::to_string(m_frame.get()) + " lies outside its animation's frames "
        + std::to_string(found->firstFrame.get()) + " to " + std::to_string(found->lastFrame.get()));
  return found;
}
} // namespace engine
