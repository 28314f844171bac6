// The scene node of one animated skeletal model: animation state, mesh parts, pose and bone matrix buffers.
#pragma once

#include "core/boundingbox.h"
#include "core/id.h"
#include "core/units.h"
#include "core/vec.h"
#include "engine/skeletalmodelworld.h"
#include "engine/world/animation.h"
#include "engine/world/skeletalmodeltype.h"
#include "render/material/bonematricesprovider.h"
#include "render/scene/node.h"
#include "serialization/glm.h"
#include "serialization/quantity.h"
#include "serialization/rendermeshdata_ptr.h"
#include "serialization/scalars.h"
#include "serialization/serialization.h"
#include "serialization/string.h"
#include "serialization/vector.h"

#include <array>
#include <boost/container/small_vector.hpp>
#include <boost/throw_exception.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine
{
// The animated instance of one skeletal model of the world geometry. It plays an animation of that geometry
// frame by frame, poses every bone from the keyframes once per tick (for this tick and the next, which the
// skinning shader blends between), draws all visible parts as one merged mesh, and serves the bone matrices as
// two storage buffers. The world and the model must outlive the node. Creating a node needs the GL context
// (the scene node's buffer). Main thread only; created as a shared object.
class SkeletalModelNode : public render::scene::Node, public render::material::BoneMatricesProvider
{
public:
  // One bone's drawable part. Changes of mesh, visible and reflective take effect at the next rebuildMesh,
  // changes of patch at the next computePose.
  struct MeshPart
  {
    explicit MeshPart(std::shared_ptr<world::RenderMeshData> mesh = nullptr) : mesh{std::move(mesh)}
    {
    }

    glm::mat4 patch{1.0f};      // applied right after the bone's rotation; carries over to the bones below
    glm::mat4 poseMatrix{1.0f}; // model space, this tick
    glm::mat4 smoothedPoseMatrix{1.0f};
    bool smoothedPoseValid = false;
    glm::mat4 nextPoseMatrix{1.0f}; // model space, next frame
    glm::mat4 smoothedNextPoseMatrix{1.0f};
    bool smoothedNextPoseValid = false;
    std::shared_ptr<world::RenderMeshData> mesh; // null draws nothing
    std::shared_ptr<world::RenderMeshData> lastMesh;
    glm::u8vec4 reflective{0}; // red, green, blue, alpha
    glm::u8vec4 lastReflective{0};
    bool visible = true;
    bool lastVisible = true;

    template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
    {
      ser("patch", patch, "poseMatrix", poseMatrix, "mesh", mesh, "visible", visible);
    }
    template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
    {
      ser("patch", patch, "poseMatrix", poseMatrix, "mesh", mesh, "visible", visible);
    }
  };

  struct KeyframePair
  {
    world::Keyframe firstKeyframe{};
    world::Keyframe secondKeyframe{}; // the first again when the frame lies on a keyframe
    float bias = 0.0f;                // weight of the second keyframe, 0 <= bias < 1
  };

  // One collision sphere per bone; its centre in render space is transform x (x, -y, -z, 1).
  struct Sphere
  {
    glm::mat4 transform{1.0f}; // node's world transform x the part's pose
    core::GenericVec<core::Length> center{};
    core::Length radius{0};
  };
  // A model's spheres, held in place up to InlineBoneSpheres bones: collecting them allocates nothing for the
  // models of the game, and every caller owns its own list, so holding two at once or across another collection
  // is safe.
  static constexpr std::size_t InlineBoneSpheres = 64;
  using BoneSpheres = boost::container::small_vector<Sphere, InlineBoneSpheres>;

  SkeletalModelNode(const std::string& name, gsl_lite::not_null<const SkeletalModelWorld*> world,
    gsl_lite::not_null<const world::SkeletalModelType*> model, bool shadowCaster);
  ~SkeletalModelNode() override;

  // parts
  [[nodiscard]] const world::SkeletalModelType& getModel() const noexcept
  {
    return *m_model;
  }
  [[nodiscard]] std::size_t getBoneCount() const noexcept
  {
    return m_meshParts.size();
  }
  // std::out_of_range "invalid vector subscript" beyond the parts. The part may be changed through the reference
  // until the node is next drawn: the draw uploads the matrices changed since the last draw.
  [[nodiscard]] MeshPart& getMeshPart(std::size_t index);
  [[nodiscard]] const MeshPart& getMeshPart(std::size_t index) const;
  // Gives a node without parts the model's first animation (its state id into stateId) and one part per bone,
  // then builds the mesh and the pose. A node that has parts stays as it is.
  void initMeshParts(core::AnimStateId& stateId);
  // The node shows and plays another model from now on: one part per bone of it, and its animation (counted from
  // the model's first) from that animation's first frame, the animation's state id into stateId. The node keeps its
  // name, its place in the scene and its render state.
  void replaceModel(
    gsl_lite::not_null<const world::SkeletalModelType*> model, std::size_t animation, core::AnimStateId& stateId);
  // Removes every part and the renderable.
  void clearMeshParts();
  // Rebuilds the merged renderable when a part's mesh, visibility or reflective colour changed since the last
  // rebuild (or a rebuild is forced); does nothing otherwise.
  void rebuildMesh();

  // animation state
  [[nodiscard]] const world::Animation* getAnim() const noexcept
  {
    return m_anim;
  }
  [[nodiscard]] core::Frame getFrame() const noexcept
  {
    return m_frame;
  }
  [[nodiscard]] bool isShadowCaster() const noexcept
  {
    return m_shadowCaster;
  }
  // Plays the animation from frame; a frame outside it becomes its first frame, in the caller's variable too.
  // Writes the animation's state id into stateId. An animation the level's keyframes cannot pose is not entered
  // (false): the skeleton keeps its animation, from that animation's first frame when the frame ran past its last.
  bool setAnimation(
    core::AnimStateId& stateId, gsl_lite::not_null<const world::Animation*> animation, core::Frame& frame);
  // Plays the animation from frame (unchecked), or from its first frame without one; not one that cannot be posed.
  void setAnimationOptionalFrame(
    gsl_lite::not_null<const world::Animation*> animation, const std::optional<core::Frame>& frame = std::nullopt);
  void setAnimationAtLocalFrame(gsl_lite::not_null<const world::Animation*> animation, core::Frame localFrame);
  // The current frame counted from the animation's first frame.
  [[nodiscard]] core::Frame getFrameInAnimation() const;
  // (acceleration x local frame + speed) / 65536, truncated toward zero.
  [[nodiscard]] core::Speed getAnimationSpeed() const;
  [[nodiscard]] core::Speed getAnimationAcceleration() const;
  // Switches to the transition case of the current animation and frame towards goalState, if there is one.
  bool handleTransition(core::AnimStateId& currentState, core::AnimStateId goalState);
  // One tick: the next frame, then a transition towards the state's goalAnimState (currentAnimState follows;
  // a reached requiredAnimState becomes 0). True when the frame ran past the animation's last frame; the caller
  // then continues with the follow-up animation. TState has currentAnimState, goalAnimState and
  // requiredAnimState.
  template <typename TState> bool stepFrame(TState& state)
  {
    m_frame += core::Frame{1};
    if(handleTransition(state.currentAnimState, state.goalAnimState) &&
       state.currentAnimState == state.requiredAnimState)
      state.requiredAnimState = core::AnimStateId{uint16_t{0}};
    return m_frame > m_anim->lastFrame;
  }

  // pose
  [[nodiscard]] KeyframePair getKeyframePair() const;
  // The pair of the next frame, or of the last frame at the animation's end.
  [[nodiscard]] KeyframePair getNextKeyframePair() const;
  // Poses every part for this tick, and for the next frame (or this one again without withNextFrame).
  void computePose(bool withNextFrame = true);
  [[nodiscard]] core::BoundingBox getBoundingBox() const;
  // Recomputes the pose, then one sphere per part.
  [[nodiscard]] BoneSpheres collectBoneSpheres();
  // One smoothing step of every part: smoothed = 0.8 x pose + 0.2 x smoothed, or the pose when unset.
  void blendMeshParts();
  void resetSmoothing();

  // rendering
  [[nodiscard]] bool canBeCulled(const glm::mat4& viewProjection) const override;
  [[nodiscard]] const MatricesBuffer& getMeshMatricesBuffer(const std::function<bool()>& smooth) const override;
  [[nodiscard]] const MatricesBuffer& getNextMeshMatricesBuffer(const std::function<bool()>& smooth) const override;

  // serialization; the context implements SkeletalModelWorld and provides getWorldGeometry() for the meshes
  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    const std::string id = getName();
    const auto model = m_world->find(*m_model).get();
    ser("id", id, "model", ModelRef{model}, "parts", m_meshParts, "anim", AnimRef{animationIndex()}, "frame", m_frame,
      "shadowCaster", m_shadowCaster);
  }
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    std::string id;
    ModelRef model;
    AnimRef anim;
    ser("id", id, "model", model, "parts", m_meshParts, "anim", anim, "frame", m_frame, "shadowCaster", m_shadowCaster);
    partsChanged();
    m_model = findModel(*m_world, model);
    m_anim = findAnimation(anim);
    ser.lazy(
      [this](const serialization::Deserializer<TContext>&)
      {
        m_forceMeshRebuild = true;
        rebuildMesh();
        computePose(true);
        createMatrixBuffers();
      });
  }
  // A new node from its record, named by its "id".
  template <typename TContext>
  static void create(std::shared_ptr<SkeletalModelNode>& data, const serialization::Deserializer<TContext>& ser)
  {
    ser.ensureIsMap();
    ModelRef model;
    bool shadowCaster = false;
    std::string id;
    ser("model", model, "shadowCaster", shadowCaster, "id", id);
    const SkeletalModelWorld* world = ser.context.get();
    const auto type = findModel(*world, model);
    data = std::make_shared<SkeletalModelNode>(id, world, type, shadowCaster);
    data->deserialize(ser);
  }
  template <typename TContext>
  static void save(const std::shared_ptr<SkeletalModelNode>& data, const serialization::Serializer<TContext>& ser)
  {
    gsl_Assert(data != nullptr);
    data->serialize(ser);
  }

private:
  // "model": the type id tagged "skeletalmodel", 65535 for none
  struct ModelRef
  {
    uint16_t type = 0xFFFF;

    template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
    {
      ser.tag("skeletalmodel");
      serialization::serialize(type, ser);
    }
    template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
    {
      ser.tag("skeletalmodel");
      serialization::deserialize(type, ser);
    }
  };
  // "anim": the animation's index tagged "element", or the null value
  struct AnimRef
  {
    std::optional<uint64_t> index;

    template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
    {
      if(!index.has_value())
      {
        ser.setNull();
        return;
      }
      ser.tag("element");
      serialization::serialize(*index, ser);
    }
    template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
    {
      if(ser.isNull())
      {
        index.reset();
        return;
      }
      ser.tag("element");
      uint64_t value = 0;
      serialization::deserialize(value, ser);
      index = value;
    }
  };

  [[nodiscard]] static gsl_lite::not_null<const world::SkeletalModelType*> findModel(
    const SkeletalModelWorld& world, const ModelRef& model);
  [[nodiscard]] std::optional<uint64_t> animationIndex() const;
  [[nodiscard]] const world::Animation* findAnimation(const AnimRef& anim) const;

  // One part per bone of the model, playing the animation from its first frame; then the mesh and the pose.
  void buildMeshParts(const world::Animation& animation, core::AnimStateId& stateId);
  [[nodiscard]] KeyframePair getKeyframePair(const world::Animation& anim, core::Frame frame) const;
  // True, with the frame kept inside the current animation, when the skeleton has an animation and the level's
  // keyframes cannot pose the other one.
  [[nodiscard]] bool staysOutOf(const world::Animation& animation);
  // The model-space matrix of each of the first count bones in the keyframe's pose, the parts' patches applied;
  // the matrices of the bones before firstBone are taken as they are.
  void poseKeyframe(
    const world::Keyframe& keyframe, std::size_t count, std::size_t firstBone, std::vector<glm::mat4>& pose);
  // Drops what of the kept keyframe poses a change of model or of patches made invalid; returns the first bone
  // whose patch changed (count when none did).
  std::size_t keepValidKeyframePoses(std::size_t count);
  // Makes both matrices buffers for the current parts and poses (needs the GL context): done where the parts are
  // made, so that drawing finds them and only updates them.
  void createMatrixBuffers();
  static constexpr const char* MeshMatricesLabel = "mesh-matrices-ssb";
  static constexpr const char* NextMeshMatricesLabel = "next-mesh-matrices-ssb";
  // A matrices buffer with a copy of what it holds, so that a draw uploads only matrices that changed; and the
  // parts' version and smoothing switch the copy was last compared for, so that the other draws of the parts as
  // they are skip the compare.
  struct UploadedMatrices
  {
    std::unique_ptr<MatricesBuffer> buffer;
    std::vector<glm::mat4> contents;
    std::optional<uint64_t> comparedVersion;
    bool comparedSmoothing = false;
  };
  // Every path that may change the parts' matrices or the smoothing flags calls this (all non-const access to
  // m_meshParts), so that the next draw compares them with the uploaded copies again.
  void partsChanged() noexcept
  {
    ++m_partsVersion;
  }
  [[nodiscard]] const MatricesBuffer& updateBuffer(UploadedMatrices& uploaded, const char* label,
    const std::function<bool()>& smooth, glm::mat4 MeshPart::*pose, glm::mat4 MeshPart::*smoothed,
    bool MeshPart::*smoothedValid) const;

  gsl_lite::not_null<const SkeletalModelWorld*> m_world;
  gsl_lite::not_null<const world::SkeletalModelType*> m_model;
  std::vector<MeshPart> m_meshParts;
  uint64_t m_partsVersion = 0;
  // filled when the materials ask for them while drawing
  mutable UploadedMatrices m_meshMatrices;
  mutable UploadedMatrices m_nextMeshMatrices;
  // The keyframe poses computePose mixes from, kept between calls, with the model and the patches they were
  // computed with; the stack of the bone walk.
  struct KeyframePose
  {
    world::Keyframe keyframe;
    std::vector<glm::mat4> pose;
    // the bones whose matrices in pose are valid
    std::size_t validBones = 0;
    // taken by the current computePose
    bool usedNow = false;
  };
  std::array<KeyframePose, 4> m_keyframePoses;
  // the keyframe the last getKeyframePair found, the index-th of its animation
  struct KeyframeCursor
  {
    const world::Animation* animation = nullptr;
    int32_t index = 0;
    world::Keyframe keyframe;
  };
  mutable KeyframeCursor m_keyframeCursor;
  // The culling box (model space: x, y and z bounds, min then max, half its extent again on every side) of the
  // animation's frame it was made for: culling asks for it in every pass, the frame changes once a tick at most.
  struct CullingBox
  {
    const world::Animation* animation = nullptr;
    core::Frame frame{0};
    std::array<float, 6> bounds{};
  };
  mutable CullingBox m_cullingBox;
  const world::SkeletalModelType* m_posedModel = nullptr;
  std::vector<glm::mat4> m_posedPatches;
  std::vector<std::size_t> m_poseStack;
  bool m_forceMeshRebuild = false;
  const world::Animation* m_anim = nullptr;
  core::Frame m_frame{0};
  bool m_shadowCaster;
};

// A model object's "skeleton" member.
template <typename TContext>
void serialize(const std::shared_ptr<SkeletalModelNode>& data, const serialization::Serializer<TContext>& ser)
{
  SkeletalModelNode::save(data, ser);
}
template <typename TContext>
void deserialize(std::shared_ptr<SkeletalModelNode>& data, const serialization::Deserializer<TContext>& ser)
{
  SkeletalModelNode::create(data, ser);
}
} // namespace engine
