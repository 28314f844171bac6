// The player object's skeleton pose: torso, head and arms posed by hand, the muzzle flashes with their lights,
// and the ghost frame.
#include "engine/animationids.h"
#include "engine/engineconfig.h"
#include "engine/ghosting/ghostframe.h"
#include "engine/lighting.h"
#include "engine/player.h"
#include "engine/skeletalmodelnode.h"
#include "engine/world.h"
#include "engine/world/rendermeshdata.h"
#include "engine/world/skeletalmodeltype.h"
#include "render/material/uniformparameter.h"
#include "render/scene/mesh.h"
#include "render/scene/node.h"
#include "util/helpers.h"
#include "veskobject.h"

#include <algorithm>
#include <array>
#include <boost/throw_exception.hpp>
#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>
#include <stdexcept>

namespace engine::objects
{
namespace
{
using namespace core::literals;

// bones of the player's skeleton
constexpr std::size_t Hips = 0;
constexpr std::size_t Torso = 7;
constexpr std::size_t RightUpperArm = 8;
constexpr std::size_t LeftUpperArm = 11;
constexpr std::size_t Head = 14;
constexpr std::size_t PlayerBoneCount = 15;
constexpr std::array<std::size_t, 3> LeftLeg{1, 2, 3};
constexpr std::array<std::size_t, 3> RightLeg{4, 5, 6};
constexpr std::array<std::size_t, 3> RightArm{8, 9, 10};
constexpr std::array<std::size_t, 3> LeftArm{11, 12, 13};
constexpr std::array<std::size_t, 2> RightForearm{9, 10};
constexpr std::array<std::size_t, 2> LeftForearm{12, 13};

constexpr core::Frame LastHitFrame{34};

// The packed bone rotations of a keyframe record, which must lie within the pose-frame data.
[[nodiscard]] std::span<const uint8_t> rotationBytes(const world::Keyframe& keyframe)
{
  gsl_Expects(keyframe.isComplete());
  return {reinterpret_cast<const uint8_t*>(keyframe.words() + world::Keyframe::HeaderWords),
    std::size_t{4} * keyframe.numValues()};
}

[[nodiscard]] glm::vec3 rootOffset(const world::Keyframe& keyframe)
{
  return {static_cast<float>(keyframe.positionValue(0)), -static_cast<float>(keyframe.positionValue(1)),
    -static_cast<float>(keyframe.positionValue(2))};
}

[[nodiscard]] AnimationId hitAnimation(core::Axis axis) noexcept
{
  switch(axis)
  {
  case core::Axis::PosZ:
    return AnimationId::AH_FORWARD;
  case core::Axis::PosX:
    return AnimationId::AH_LEFT;
  case core::Axis::NegZ:
    return AnimationId::AH_BACKWARD;
  case core::Axis::NegX:
    return AnimationId::AH_RIGHT;
  }
  return AnimationId::AH_FORWARD;
}
} // namespace

MuzzleFlashLook getMuzzleFlashLook(WeaponType type)
{
  const auto look = [](int32_t offset, int32_t shade)
  {
    return MuzzleFlashLook{core::Length{offset}, toBrightness(static_cast<int16_t>(shade)).get()};
  };
  switch(type)
  {
  case WeaponType::None:
  case WeaponType::Pistols:
  case WeaponType::Shotgun:
    return look(155, 5120);
  case WeaponType::Magnums:
    return look(155, 4096);
  case WeaponType::Uzis:
    return look(180, 2560);
  }
  BOOST_THROW_EXCEPTION(std::domain_error{"WeaponType"});
}

WeaponType VeskObject::getPosedWeapon()
{
  switch(handStatus)
  {
  case HandStatus::DrawWeapon:
  case HandStatus::Holster:
  case HandStatus::Combat:
    return getPlayerRecord().selectedWeaponType;
  case HandStatus::None:
  case HandStatus::Grabbing:
    return WeaponType::None;
  }
  return WeaponType::None;
}

void VeskObject::updateSkeletonPose()
{
  // The hand-built pose needs the first PlayerBoneCount bones in both the model and the skeleton;
  // any smaller rig takes the skeleton's own keyframe pose, and the muzzle-flash lights are still
  // refreshed.
  auto& skeleton = *getSkeleton();
  const auto& model = skeleton.getModel();
  if(model.bones.size() < PlayerBoneCount || skeleton.getBoneCount() < PlayerBoneCount)
  {
    // not the player's skeleton: nothing to pose by hand
    skeleton.computePose();
    updateDynamicLights();
    return;
  }

  // While a hit direction is set, the pose comes from the matching hit animation at hitFrame
  // instead of the skeleton's keyframe pair.
  if(hitDirection.has_value())
  {
    const auto& animation = getAnimation(hitAnimation(*hitDirection));
    gsl_Expects(hitFrame >= 0_frame);
    const auto current = animation.frames.advance(static_cast<std::size_t>(hitFrame.get()));
    // The next pose is one frame ahead but clamped at LastHitFrame: at hitFrame 34 both matrices
    // come from frame 34, so the pose holds still.
    const auto next = animation.frames.advance(static_cast<std::size_t>(std::min(hitFrame + 1_frame, LastHitFrame).get()));
    computeBoneMatricesInterpolated(model, current, current, 0.0f, m_matrices);
    computeBoneMatricesInterpolated(model, next, next, 0.0f, m_nextMatrices);
  }
  else
  {
    // a pair on one keyframe blends it with itself, which is that keyframe's pose
    const auto pair = skeleton.getKeyframePair();
    const auto nextPair = skeleton.getNextKeyframePair();
    computeBoneMatricesInterpolated(model, pair.firstKeyframe, pair.secondKeyframe, pair.bias, m_matrices);
    computeBoneMatricesInterpolated(
      model, nextPair.firstKeyframe, nextPair.secondKeyframe, nextPair.bias, m_nextMatrices);
  }

  // Both sets are built from the same model and bone order, so index i names the same mesh part in
  // each.
  gsl_Assert(m_matrices.size() == m_nextMatrices.size());
  gsl_Assert(m_matrices.size() <= skeleton.getBoneCount());
  // Only the first m_matrices.size() parts are written; any further parts keep the matrices they
  // already had.
  for(std::size_t i = 0; i < m_matrices.size(); ++i)
  {
    auto& part = skeleton.getMeshPart(i);
    part.poseMatrix = m_matrices[i];
    part.nextPoseMatrix = m_nextMatrices[i];
  }
  updateDynamicLights();
}

void VeskObject::computeBoneMatricesInterpolated(const world::SkeletalModelType& model,
  const world::Keyframe& first, const world::Keyframe& second, float bias, std::vector<glm::mat4>& matrices)
{
  // Each keyframe stores four bytes per bone value after its header; numValues must cover every
  // bone read by index below.
  const auto angles1 = rotationBytes(first);
  const auto angles2 = rotationBytes(second);
  gsl_Expects(first.numValues() >= PlayerBoneCount && second.numValues() >= PlayerBoneCount);
  const auto& bones = model.bones;
  auto& stack = m_poseStack;
  // The bias set here is used by every paired rotatePacked and translate call that follows; the
  // arm branches pass the same frame twice, so bias has no effect on them.
  stack.reset(bias);

  // The hips carry the root translation, blended between the two keyframes, and stay on the stack
  // as the base for everything else.
  stack.push();
  stack.translate(rootOffset(first), rootOffset(second));
  stack.rotatePacked(boneAngles(angles1, Hips), boneAngles(angles2, Hips));
  stack.storeItemMatrix(Hips);

  // Each leg is pushed and popped, so the torso continues from the hips and not from the end of a
  // leg.
  stack.push();
  stack.applyBones(LeftLeg, bones, angles1, angles2);
  stack.pop();
  stack.push();
  stack.applyBones(RightLeg, bones, angles1, angles2);
  stack.pop();

  stack.translate(boneOffset(bones, Torso));
  stack.rotatePacked(boneAngles(angles1, Torso), boneAngles(angles2, Torso));
  // The torso's aim rotation goes after its keyframe rotation, so head and arms below inherit it.
  stack.rotate(torsoRotation);
  stack.storeItemMatrix(Torso);

  // The head is isolated by push and pop, so both arms start from the torso matrix.
  stack.push();
  stack.translate(boneOffset(bones, Head));
  stack.rotatePacked(boneAngles(angles1, Head), boneAngles(angles2, Head));
  stack.rotate(headRotation);
  stack.storeItemMatrix(Head);
  stack.pop();

  const auto weapon = getPosedWeapon();
  switch(weapon)
  {
  // Unarmed arms follow the body animation; both flashes are hidden, so no flash light is made
  // this frame.
  case WeaponType::None:
    stack.push();
    stack.applyBones(RightArm, bones, angles1, angles2);
    stack.pop();
    stack.push();
    stack.applyBones(LeftArm, bones, angles1, angles2);
    m_muzzleFlashLeft->setVisible(false);
    m_muzzleFlashRight->setVisible(false);
    break;
  // The shotgun arms take no flash here; the flash nodes keep whatever visibility they had.
  case WeaponType::Shotgun:
  {
    // the arms come from the weapon frames alone
    const auto right = rotationBytes(rightArm.getPoseFrame());
    stack.push();
    stack.applyBones(RightArm, bones, right, right);
    stack.pop();
    const auto left = rotationBytes(leftArm.getPoseFrame());
    stack.push();
    stack.applyBones(LeftArm, bones, left, left);
    break;
  }
  case WeaponType::Pistols:
  case WeaponType::Magnums:
  case WeaponType::Uzis:
  {
    // Each pistol-type arm builds its upper arm by hand so that aimRotation comes before the arm's
    // weapon-frame rotation.
    const auto right = rotationBytes(rightArm.getPoseFrame());
    stack.push();
    stack.translate(boneOffset(bones, RightUpperArm));
    stack.resetRotation();
    stack.rotate(rightArm.aimRotation);
    stack.rotatePacked(boneAngles(right, RightUpperArm), boneAngles(right, RightUpperArm));
    stack.storeItemMatrix(RightUpperArm);
    stack.applyBones(RightForearm, bones, right, right);
    // itop is the matrix at the end of the forearm chain, which places the flash; it is shown only
    // while that arm's flash timeout runs.
    renderMuzzleFlash(weapon, stack.itop(), m_muzzleFlashRight, rightArm.flashTimeout != 0_frame);
    stack.pop();

    const auto left = rotationBytes(leftArm.getPoseFrame());
    stack.push();
    stack.translate(boneOffset(bones, LeftUpperArm));
    stack.resetRotation();
    stack.rotate(leftArm.aimRotation);
    stack.rotatePacked(boneAngles(left, LeftUpperArm), boneAngles(left, LeftUpperArm));
    stack.storeItemMatrix(LeftUpperArm);
    stack.applyBones(LeftForearm, bones, left, left);
    renderMuzzleFlash(weapon, stack.itop(), m_muzzleFlashLeft, leftArm.flashTimeout != 0_frame);
    break;
  }
  }

  // The stack's stored item matrices become the per-bone result in matrices.
  stack.getResult(matrices);
}

// Both flash nodes start hidden; they stay hidden with no renderable if the level has no
// muzzle-flash model.
void VeskObject::initMuzzleFlashes()
{
  m_muzzleFlashLeft->setVisible(false);
  m_muzzleFlashRight->setVisible(false);

  // ambient is captured by reference, so the setter reads the member at draw time;
  // renderMuzzleFlash writes that member each time a flash is shown.
  const auto bindParameters = [](render::scene::Node& node, const float& ambient)
  {
    node.bind("u_lightAmbient",
      render::material::UniformParameter::Setter{
        [&ambient](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&,
          gl::Uniform& uniform)
        {
          uniform.set(ambient);
        }});
    // lit by its own brightness alone
    node.bind("b_dynLights",
      render::material::BufferParameter::Binder{
        [emptyBuffer = getEmptyLightsBuffer()](const render::material::DrawnNode*,
          const render::material::MaterialParameterOverrider&, const gl::ShaderStorageBlock& block)
        {
          block.bind(*emptyBuffer);
        }});
  };
  bindParameters(*m_muzzleFlashLeft, m_muzzleFlashLeftAmbient);
  bindParameters(*m_muzzleFlashRight, m_muzzleFlashRightAmbient);

  auto& level = getLevel();
  const auto* model = level.findAnimatedModelForType(core::TypeId{QX1ItemId::MuzzleFlash});
  if(model == nullptr || model->bones.empty())
    return;

  world::RenderMeshData data;
  // Only the first bone's mesh of the muzzle-flash model is used, and one mesh is shared by both
  // flash nodes.
  data.append(*model->bones.front().mesh, glm::u8vec4{0});
  const auto mesh = data.toMesh(
    level.getMaterialManager(), false, false, [&level] { return level.getAnimSmoothing(); },
    [&level] { return level.getLightingMode(); }, "muzzle-flash");
  m_muzzleFlashLeft->setRenderable(mesh.get());
  m_muzzleFlashRight->setRenderable(mesh.get());
}

void VeskObject::renderMuzzleFlash(WeaponType type, glm::mat4 m,
  const gsl_lite::not_null<std::shared_ptr<render::scene::Node>>& node, bool visible) const
{
  if(!visible)
  {
    node->setVisible(false);
    return;
  }

  const auto look = getMuzzleFlashLook(type);
  // The flash is moved from the forearm end by the weapon's offset along -y and by 55 along -z.
  m = glm::translate(m, glm::vec3{0.0f, -look.offset.get<float>(), -55.0f});
  // a new roll every time: one of 32768 angles over the whole turn
  const auto roll = static_cast<uint32_t>(2 * (int64_t{INT32_MIN} * (util::rand15() - 16384) / 32768));
  m = m * core::QXRotation{-90_deg, 0_deg, core::Angle{static_cast<int32_t>(roll)}}.toMatrix();

  node->setVisible(true);
  const auto playerNode = getNode();
  // Giving the flash the player's parent makes the player's local matrix times m place it in the
  // same space as the player.
  render::scene::setParent(node, playerNode->getParent());
  node->setLocalMatrix(playerNode->getLocalMatrix() * m);
  (node.get() == m_muzzleFlashLeft.get() ? m_muzzleFlashLeftAmbient : m_muzzleFlashRightAmbient) = look.ambient;
}

void VeskObject::updateDynamicLights()
{
  static const auto colour = glm::vec4{1.0f, 0.94f, 0.58f, 0.0f} * 2.0f;
  // The list is emptied first, so with flash lights turned off in the config no light is listed.
  m_dynamicLights.clear();
  if(!getEngineConfig().renderSettings.muzzleFlashLight)
    return;

  // Each visible flash adds one light at the translation column of its model matrix, so zero, one
  // or two lights result.
  for(const auto& node : {m_muzzleFlashLeft, m_muzzleFlashRight})
  {
    if(!node->isVisible())
      continue;
    ShaderLight light;
    light.position = glm::vec4{glm::vec3{node->getModelMatrix()[3]}, 0.0f};
    light.color = colour;
    light.fadeDistance = 256.0f;
    m_dynamicLights.emplace_back(light);
  }
  m_dynamicLightsBuffer->setSubData(m_dynamicLights, 0);
}

// The list is rebuilt on every call into a member buffer, so the returned span is valid only until
// the next call.
std::span<const glm::mat4> VeskObject::getBoneSphereMatrices() const
{
  auto& skeleton = *getSkeleton();
  const auto& modelMatrix = skeleton.getModelMatrix();
  m_boneSphereMatrices.clear();
  for(std::size_t i = 0; i < skeleton.getBoneCount(); ++i)
    m_boneSphereMatrices.emplace_back(modelMatrix * skeleton.getMeshPart(i).poseMatrix);
  return m_boneSphereMatrices;
}

void VeskObject::getGhostFrame(ghosting::GhostFrame& frame) const
{
  // narrow throws if a room id or mesh index does not fit in 16 bits.
  frame.roomIndex = gsl_lite::narrow<std::uint16_t>(m_state.location.room->physicalId);
  const auto& skeleton = *getSkeleton();
  frame.modelMatrix = skeleton.getLocalMatrix();
  const auto& meshes = getLevel().getWorldGeometry().getMeshes();
  frame.bones.resize(skeleton.getBoneCount());
  for(std::size_t i = 0; i < skeleton.getBoneCount(); ++i)
  {
    const auto& part = skeleton.getMeshPart(i);
    // A linear search over the world meshes turns each part's mesh pointer into an index; a part
    // whose mesh is not in the list gets meshes.size().
    const auto it = std::find_if(
      meshes.begin(), meshes.end(), [&part](const world::Mesh& mesh) { return mesh.meshData.get() == part.mesh; });
    frame.bones[i] = {part.poseMatrix, gsl_lite::narrow<std::uint16_t>(it - meshes.begin()), part.visible};
  }
}
} // namespace engine::objects
