/*
 * Sets up a room for drawing. The room's node renders a mesh that rooms with the same physical id
 * share through the world geometry; only the first room to ask builds it, with its own texture
 * animator. Every static mesh and sprite then gets a scenery node of its own. Each node binds an
 * ambient value, the dynamic lights and the room lights, and the binders read these when the node
 * is drawn. After the nodes come the portal meshes, the shader lights, the vertex box and the
 * dust, in that order, with resetScenery last.
 */
#include "core/elementat.h"
#include "loader/file/datatypes.h"
#include "render/material/materialmanager.h"
#include "render/material/uniformparameter.h"
#include "render/scene/mesh.h"
#include "render/scene/node.h"
#include "room.h"
#include "roomgeometry.h"
#include "roommesh.h"
#include "shaderlight.h"
#include "worldgeometry.h"

#include <array>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

namespace engine::world
{
namespace
{
using render::material::BufferParameter;
using render::material::UniformParameter;

// The portal tracer gives a room one scissor rectangle per path it is seen along: a few in a level's usual views,
// at most 8 in a grid of 100 open rooms. A room's list keeps its room from frame to frame.
constexpr std::size_t ReservedScissors = 16;

// Binds u_lightAmbient to the function itself, so the value is asked for each time the uniform is
// set, not once here.
void bindAmbient(render::scene::Node& node, std::function<float()> ambient)
{
  node.bind("u_lightAmbient",
    UniformParameter::Setter{[ambient = std::move(ambient)](const render::material::DrawnNode*,
                               const render::material::MaterialParameterOverrider&, gl::Uniform& uniform)
      {
        uniform.set(ambient());
      }});
}

// "b_lights": the room's lights buffer as it is when the node is drawn, or the empty buffer while useRoomLights says
// no.
void bindRoomLights(render::scene::Node& node, const Room& room, std::function<bool()> useRoomLights,
  const std::shared_ptr<LightsBuffer>& emptyLights)
{
  // The room is captured by reference, so it must outlive the node; its lightsBuffer is read at
  // each bind, so a buffer set later is picked up.
  node.bind("b_lights",
    BufferParameter::Binder{
      [&room, useRoomLights = std::move(useRoomLights), emptyLights](const render::material::DrawnNode*,
        const render::material::MaterialParameterOverrider&, const gl::ShaderStorageBlock& block)
      {
        if(useRoomLights() && room.lightsBuffer != nullptr)
          block.bind(*room.lightsBuffer);
        else
          block.bind(*emptyLights);
      }});
}
} // namespace

void Room::createSceneNode(const loader::file::Room& record, WorldGeometry& geometry,
  std::span<const uint16_t> animatedTextures, const RoomSceneSetup& setup)
{
  auto& materialManager = *setup.materialManager;
  const std::shared_ptr<LightsBuffer> emptyLights = setup.emptyLightsBuffer;

  node = std::make_shared<render::scene::Node>(getName());
  node->reserveScissors(ReservedScissors);
  // Only when no RoomGeometry is stored yet for this physical id is the mesh built and stored, for
  // every room of that id to share.
  roomGeometry = geometry.getRoomGeometry(physicalId);
  if(roomGeometry == nullptr)
  {
    // a level without animated-texture words has no sequences
    static constexpr std::array<uint16_t, 1> NoSequences{0};
    auto animator = std::make_shared<render::TextureAnimator>(
      animatedTextures.empty() ? std::span<const uint16_t>{NoSequences} : animatedTextures,
      geometry.getAtlasTiles().size());
    const auto mesh =
      buildRoomMesh(*this, record, geometry.getAtlasTiles(), *animator, materialManager, setup.lightingMode);
    roomGeometry = std::make_shared<RoomGeometry>(mesh.mesh.get(), gsl_lite::make_not_null(animator), mesh.uvBuffer);
    geometry.setRoomGeometry(physicalId, gsl_lite::make_not_null(roomGeometry));
  }
  node->setRenderable(roomGeometry->getMesh());
  // The room mesh's ambient is a constant 1.0, unlike the scenery's below.
  bindAmbient(*node, [] { return 1.0f; });
  node->bind("b_dynLights", BufferParameter::Binder{setup.dynamicLights});
  bindRoomLights(*node, *this, setup.lightingModeActive, emptyLights);

  // Cleared so that a second call replaces the scenery instead of adding to it.
  sceneryNodes.clear();
  for(const auto& placement : staticMeshes)
  {
    const auto& renderMesh = placement.staticMesh->renderMesh;
    if(renderMesh == nullptr ||
       (renderMesh->empty(render::scene::Translucency::Opaque) &&
         renderMesh->empty(render::scene::Translucency::NonOpaque)))
      continue;

    // The name carries the render mesh's address, so two placements of one static mesh get the
    // same name.
    auto meshNode = std::make_shared<render::scene::Node>(
      getName() + ":static-mesh:" + std::to_string(reinterpret_cast<std::uintptr_t>(renderMesh.get())));
    meshNode->setRenderable(renderMesh);
    // not clipped to the portals' rectangles
    meshNode->getRenderState().setScissorTest(false);
    // The matrix is relative to the room's position, which the room node's own matrix holds; the
    // rotation turns about the render system's negated y axis.
    const auto offset = placement.position - position;
    meshNode->setLocalMatrix(glm::rotate(glm::translate(glm::mat4{1.0f}, offset.toRenderSystem()),
      core::toRad(placement.rotation), glm::vec3{0, -1, 0}));
    meshNode->transformChanged();
    // Static meshes take the room's ambient shade once, as a fixed value; e.g. a shade of 4096
    // gives a brightness of 1.0.
    const auto ambient = toBrightness(ambientShade).get();
    bindAmbient(*meshNode, [ambient] { return ambient; });
    meshNode->bind("b_dynLights", BufferParameter::Binder{setup.dynamicLights});
    // Scenery meshes use the room's lights whatever the lighting mode.
    bindRoomLights(*meshNode, *this, [] { return true; }, emptyLights);
    sceneryNodes.emplace_back(std::move(meshNode));
  }

  node->setLocalMatrix(glm::translate(glm::mat4{1.0f}, position.toRenderSystem()));
  node->transformChanged();

  const auto& sprites = geometry.getSprites();
  for(std::size_t i = 0; i < record.sprites.size(); ++i)
  {
    const auto& instance = record.sprites[i];
    // A sprite naming a texture past the sprite list is skipped, while a vertex index past the
    // room's vertices throws from elementAt.
    if(instance.texture >= sprites.size())
      continue;
    const auto& vertex = core::elementAt(record.vertices, instance.vertex,
      [&] { return "room " + std::to_string(physicalId) + "'s sprite " + std::to_string(i) + " uses vertex"; });
    auto spriteNode = std::make_shared<render::scene::Node>("sprite");
    spriteNode->setRenderable(sprites[instance.texture].yBoundMesh);
    spriteNode->setLocalMatrix(glm::translate(glm::mat4{1.0f}, vertex.position.toRenderSystem()));
    spriteNode->transformChanged();
    const auto shade = toBrightness(vertex.shade1).get();
    // While the lighting mode is active a sprite's ambient is 0, leaving it to the lights;
    // otherwise it is the vertex's shade1 as a brightness.
    bindAmbient(*spriteNode,
      [lightingModeActive = setup.lightingModeActive, shade] { return lightingModeActive() ? 0.0f : shade; });
    spriteNode->bind("b_dynLights", BufferParameter::Binder{setup.dynamicLights});
    bindRoomLights(*spriteNode, *this, setup.lightingModeActive, emptyLights);
    sceneryNodes.emplace_back(std::move(spriteNode));
  }

  const auto waterSurface = materialManager.getWaterSurface();
  for(auto& portal : portals)
    portal.buildMesh(waterSurface);

  collectShaderLights(setup.moreLights ? 2 : 1);

  // verticesBBox is only widened from its current value, not reset here, and this happens before
  // the dust is regenerated.
  for(const auto& vertex : record.vertices)
  {
    const auto v = vertex.position.toRenderSystem();
    verticesBBox.first = glm::min(verticesBBox.first, v);
    verticesBBox.second = glm::max(verticesBBox.second, v);
  }

  regenerateDust(setup.showLoadingScreen, materialManager.getDust(), setup.dustActive, setup.dustDensity);
  resetScenery();
}
} // namespace engine::world
