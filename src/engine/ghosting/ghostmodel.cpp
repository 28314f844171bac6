#include "ghostmodel.h"

#include "core/elementat.h"
#include "engine/world/rendermeshdata.h"
#include "engine/world/room.h"
#include "engine/world/worldgeometry.h"
#include "ghostframe.h"
#include "render/material/materialmanager.h"
#include "render/scene/mesh.h"
#include "zemgl/gl/renderstate.h"
#include "zemgl/gl/uniform.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <glm/vec3.hpp>

namespace engine::ghosting
{
namespace
{
constexpr const char* MatricesLabel = "mesh-matrices-ssb";

// The mesh number a bone shows; -1 when it is hidden.
int32_t shownMesh(const GhostFrame::BoneData& bone) noexcept
{
  return bone.visible ? int32_t{bone.meshIndex} : -1;
}
} // namespace

GhostModel::GhostModel() : Node{"ghost"}
{
  setColor(DefaultColor);
  // translucent: blended over what its room and the objects in it left, so drawn after them
  setRenderOrder(TranslucentRenderOrder);
}

GhostModel::~GhostModel() = default;

void bindGhostColor(render::scene::Node& node, const gl::SRGB8& color)
{
  const glm::vec3 value{color.channels[0] / 255.0f, color.channels[1] / 255.0f, color.channels[2] / 255.0f};
  node.bind("u_color", [value](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&,
                         gl::Uniform& uniform) { uniform.set(value); });
}

void GhostModel::setColor(const gl::SRGB8& color)
{
  bindGhostColor(*this, color);
}

void GhostModel::apply(const GhostWorld& world, const GhostFrame& frame)
{
  setLocalMatrix(frame.modelMatrix);
  transformChanged();
  m_roomIndex = frame.roomIndex;

  // the mesh depends only on which meshes the bones show: a frame that shows the same keeps the mesh it has
  const auto& meshes = world.getGhostMeshes();
  std::optional<world::RenderMeshData> merged;
  if(needsMerge(world, frame))
    merged.emplace(mergeGhostMeshes(meshes, frame));
  m_matrices.clear();
  m_matrices.reserve(frame.bones.size());
  for(const auto& bone : frame.bones)
    m_matrices.emplace_back(bone.matrix);

  if(merged.has_value())
  {
    setMesh(world, *merged);
    m_mergedFrom = &meshes;
    m_vertexCount = merged->getVertices().size();
    m_mergedMeshes.resize(frame.bones.size());
    std::ranges::transform(frame.bones, m_mergedMeshes.begin(), shownMesh);
  }

  if(m_meshMatricesBuffer != nullptr && m_meshMatricesBuffer->size() == m_matrices.size())
  {
    if(!m_matrices.empty())
      m_meshMatricesBuffer->setSubData(m_matrices, 0);
  }
  else
  {
    m_meshMatricesBuffer =
      std::make_unique<MatricesBuffer>(MatricesLabel, gl::api::BufferUsage::DynamicDraw, std::span{m_matrices});
  }
}

void GhostModel::setMesh(const GhostWorld& world, const world::RenderMeshData& merged)
{
  if(!merged.hasGeometry())
  {
    setRenderable(nullptr);
    return;
  }

  const GhostWorld* source = &world;
  const auto smoothing = [source]()
  {
    return source->getAnimSmoothing();
  };
  const auto lightingMode = [source]()
  {
    return static_cast<int32_t>(source->getLightingMode());
  };
  auto& materialManager = world.getMaterialManager();
  // the ghost program draws both full passes, from the arrays it is wired into
  const auto mesh = merged.toMesh(
    materialManager, true, false, smoothing, lightingMode, getName(), materialManager.getGhost(smoothing));
  mesh->getMaterialGroup().set(render::scene::RenderMode::DepthOnly, nullptr);
  // Depth tested as any mesh, but it writes no depth: another ghost behind it, and the dust drawn after the
  // composition, still show through it.
  auto& state = mesh->getRenderState();
  state = gl::RenderState{};
  state.setDepthTest(true);
  state.setDepthFunction(gl::api::DepthFunction::Lequal);
  state.setScissorTest(false);
  setRenderable(mesh.get());
}

bool GhostModel::needsMerge(const GhostWorld& world, const GhostFrame& frame) const
{
  return m_mergedFrom != &world.getGhostMeshes() || !showsMergedMeshes(frame);
}

bool GhostModel::showsMergedMeshes(const GhostFrame& frame) const noexcept
{
  return std::ranges::equal(frame.bones, m_mergedMeshes, std::ranges::equal_to{}, shownMesh);
}

const GhostModel::MatricesBuffer& GhostModel::getMeshMatricesBuffer() const
{
  if(m_meshMatricesBuffer == nullptr)
    m_meshMatricesBuffer =
      std::make_unique<MatricesBuffer>(MatricesLabel, gl::api::BufferUsage::DynamicDraw, std::size_t{0});
  return *m_meshMatricesBuffer;
}

const GhostModel::MatricesBuffer& GhostModel::getMeshMatricesBuffer(const std::function<bool()>& /*smooth*/) const
{
  return getMeshMatricesBuffer();
}

const GhostModel::MatricesBuffer& GhostModel::getNextMeshMatricesBuffer(const std::function<bool()>& /*smooth*/) const
{
  // A ghost has no pose of the next tick: both bone blocks read this tick's matrices.
  return getMeshMatricesBuffer();
}

namespace
{
// What the frame's visible bones hold together.
struct FrameSize
{
  std::size_t vertices = 0;
  std::size_t opaqueIndices = 0;
  std::size_t nonOpaqueIndices = 0;
};

FrameSize measure(const std::vector<world::Mesh>& meshes, const GhostFrame& frame)
{
  FrameSize size;
  for(const auto& bone : frame.bones)
  {
    if(!bone.visible)
      continue;
    const auto& data = *core::elementAt(meshes, bone.meshIndex).meshData;
    size.vertices += data.getVertices().size();
    size.opaqueIndices += data.getOpaqueIndices().size();
    size.nonOpaqueIndices += data.getNonOpaqueIndices().size();
  }
  if(size.vertices > MaxGhostVertices)
    BOOST_THROW_EXCEPTION(std::out_of_range{"a ghost frame of " + std::to_string(size.vertices) +
                                            " vertices, more than the " + std::to_string(MaxGhostVertices) +
                                            " one mesh holds"});
  return size;
}
} // namespace

std::size_t checkGhostFrame(const std::vector<world::Mesh>& meshes, const GhostFrame& frame)
{
  return measure(meshes, frame).vertices;
}

world::RenderMeshData mergeGhostMeshes(const std::vector<world::Mesh>& meshes, const GhostFrame& frame)
{
  // the frame comes from a file or a co-op peer
  const auto size = measure(meshes, frame);
  world::RenderMeshData merged;
  // room for the whole frame at once: appending bone after bone then copies no vertex twice
  merged.reserve(size.vertices, size.opaqueIndices, size.nonOpaqueIndices);
  for(const auto& bone : frame.bones)
  {
    if(bone.visible)
      merged.append(*core::elementAt(meshes, bone.meshIndex).meshData, glm::u8vec4{0});
    else
      merged.skip();
  }
  return merged;
}

void attachToVisibleRoom(
  const std::vector<world::Room>& rooms, const gsl_lite::not_null<std::shared_ptr<GhostModel>>& ghost)
{
  const auto roomIt = std::find_if(
    rooms.begin(), rooms.end(), [&ghost](const world::Room& room) { return room.physicalId == ghost->getRoomIndex(); });
  if(roomIt == rooms.end())
    return;

  const auto isShown = [](const world::Room* room)
  {
    return room != nullptr && room->node != nullptr && room->node->isVisible();
  };

  const world::Room& room = *roomIt;
  const world::Room* parent = &room;
  if(!isShown(&room))
  {
    if(isShown(room.alternateRoom))
    {
      parent = room.alternateRoom;
    }
    else
    {
      const auto flipped = std::find_if(rooms.begin(), rooms.end(),
        [&room, &isShown](const world::Room& other) { return other.alternateRoom == &room && isShown(&other); });
      if(flipped != rooms.end())
        parent = &*flipped;
    }
  }
  gsl_Expects(parent->node != nullptr);
  render::scene::setParent(ghost, parent->node);
}
} // namespace engine::ghosting
