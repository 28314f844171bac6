/*
 * Breaks a model object into flying pieces: for each bone picked by the mask whose mesh part is
 * still visible, it hides the part, rebuilds the skeleton's mesh, builds a separate render mesh
 * from that bone's mesh in the model type and spawns a mesh shrapnel particle at the part's posed
 * position. The pose is computed first so every part's pose matrix matches the current frame. The
 * result is true only when no part of the skeleton is visible any more, so repeated calls with
 * other masks can finish the job.
 */
#include "shatter.h"

#include "core/logging.h"
#include "engine/items_qx1.h"
#include "engine/meshshrapnel.h"
#include "engine/particle.h"
#include "engine/particleworld.h"
#include "engine/skeletalmodelnode.h"
#include "engine/world/rendermeshdata.h"
#include "engine/world/room.h"
#include "engine/world/skeletalmodeltype.h"
#include "engine/world/worldgeometry.h"
#include "modelobject.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace engine::objects
{
bool shatterModel(ModelObject& object, const std::bitset<32>& meshMask, const core::Length& damageRadius)
{
  const auto& skeleton = object.getSkeleton();
  gsl_Expects(skeleton != nullptr);
  // The pose matrices read below come from this pose; without it the pieces would start where the
  // parts stood on an earlier frame.
  skeleton->computePose(true);

  auto modelId = static_cast<QX1ItemId>(object.m_state.type.get());
  // Both walking mutants take their pieces from the flying mutant's model, and the torso-boss test
  // below uses this remapped id.
  if(modelId == QX1ItemId::WalkingMutant1 || modelId == QX1ItemId::WalkingMutant2)
    modelId = QX1ItemId::FlyingMutant;
  const bool torsoBoss = modelId == QX1ItemId::TorsoBoss;

  auto& particles = object.getWorld().getParticleWorld();
  const auto& modelType = particles.getWorldGeometry().findAnimatedModelForType(core::TypeId{static_cast<uint16_t>(modelId)});
  gsl_Assert(modelType != nullptr);
  // Bone i of the skeleton is looked up as bones[i] of the model type, so the counts must agree.
  gsl_Assert(modelType->bones.size() == skeleton->getBoneCount());

  const auto boneCount = skeleton->getBoneCount();
  BOOST_LOG_TRIVIAL(trace) << "Shatter model: " << boneCount << " meshes";
  if(boneCount > meshMask.size())
    BOOST_LOG_TRIVIAL(warning) << "Shatter model: " << skeleton->getName() << " has " << boneCount
                               << " meshes, those from " << meshMask.size() << " on stay whole";

  const auto& room = object.m_state.location.room;
  // With 40 bones the loop runs over bones 0 to 31 only, and bones 32 to 39 stay as they are.
  for(std::size_t i = 0; i < std::min(boneCount, meshMask.size()); ++i)
  {
    auto& part = skeleton->getMeshPart(i);
    if(!meshMask.test(i) || !part.visible)
    {
      BOOST_LOG_TRIVIAL(trace) << "Shatter model: mesh " << i << " skipped";
      continue;
    }

    // The part is hidden and the skeleton mesh rebuilt once per converted part, so the whole model
    // and its piece are never both drawn.
    part.visible = false;
    skeleton->rebuildMesh();

    const auto& boneMesh = modelType->bones[i].mesh;
    gsl_Assert(boneMesh != nullptr);
    world::RenderMeshData meshData;
    meshData.append(*boneMesh, glm::u8vec4{0});
    // The lambdas hold the particle world by reference, so smoothing and lighting mode are read
    // each time they are called, not fixed now.
    auto mesh = meshData.toMesh(
      particles.getMaterialManager(), false, true, [&particles] { return particles.getAnimSmoothing(); },
      [&particles] { return particles.getLightingMode(); }, "shatter-part:" + std::to_string(i));

    // Column 3 of the model matrix times the part's pose is the part's translation; y and z change
    // sign when it becomes a Location, and each coordinate is truncated toward zero.
    const auto translation = (skeleton->getModelMatrix() * part.poseMatrix)[3];
    const Location location{room,
      core::GenericVec<core::Length>{core::Length{static_cast<int32_t>(translation.x)},
        -core::Length{static_cast<int32_t>(translation.y)}, -core::Length{static_cast<int32_t>(translation.z)}}};

    spawnParticle(particles,
      gsl_lite::make_shared<MeshShrapnelParticle>(location, particles, mesh, torsoBoss, damageRadius.get()), false);
    BOOST_LOG_TRIVIAL(trace) << "Shatter model: mesh " << i << " converted";
  }

  // Every bone is checked, including those past the mask's 32 bits and parts hidden by earlier
  // calls.
  for(std::size_t i = 0; i < boneCount; ++i)
  {
    if(skeleton->getMeshPart(i).visible)
      return false;
  }
  return true;
}
} // namespace engine::objects
