/*
 * Wraps one skeletal model node for the ring menu. The constructor binds a fixed ambient light and
 * the shared lights buffer to the node and builds its mesh parts. setPartsVisible and
 * setNeedleRotation then edit those parts, and render poses the node at a frame of the model's
 * animation and draws it in two passes.
 */
#include "skeletalitemmodel.h"

#include "engine/skeletalmodelnode.h"
#include "render/material/uniformparameter.h"
#include "render/scene/rendercontext.h"
#include "render/scene/renderable.h"
#include "zemgl/gl/renderstate.h"

#include <gsl/gsl-lite.hpp>

namespace menu
{
namespace
{
// Every menu model gets this ambient level, whatever light the level itself would give it.
constexpr float MenuAmbientLight = 0.1f;
}

SkeletalItemModel::SkeletalItemModel(const engine::SkeletalModelWorld& world,
  const engine::world::SkeletalModelType& model, std::shared_ptr<engine::LightsBuffer> lights)
    : m_lights{std::move(lights)}
    , m_node{std::make_shared<engine::SkeletalModelNode>("menu-object", &world, &model, false)}
{
  gsl_Expects(m_lights != nullptr);
  m_node->bind("u_lightAmbient",
    render::material::UniformParameter::Setter{
      [](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&, gl::Uniform& uniform)
      {
        uniform.set(MenuAmbientLight);
      }});
  // The binder keeps its own copy of the shared pointer, so the lights buffer lives as long as the
  // binding does.
  m_node->bind("b_lights",
    render::material::BufferParameter::Binder{
      [lights = m_lights](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&,
        const gl::ShaderStorageBlock& block)
      {
        block.bind(*lights);
      }});
  m_node->initMeshParts(m_stateId);
}

SkeletalItemModel::~SkeletalItemModel() = default;

std::size_t SkeletalItemModel::getPartCount() const
{
  return m_node->getBoneCount();
}

void SkeletalItemModel::setPartsVisible(std::uint32_t mask)
{
  // Bit i of the mask shows the part of bone i, and parts from 32 on are always hidden; mask 5,
  // for example, shows parts 0 and 2. The mesh is rebuilt afterwards so that the change shows.
  for(std::size_t i = 0; i < m_node->getBoneCount(); ++i)
    m_node->getMeshPart(i).visible = i < 32 && ((mask >> i) & 1u) != 0;
  m_node->rebuildMesh();
}

void SkeletalItemModel::setNeedleRotation(const glm::mat4& patch)
{
  // The patch goes to part 1, so a model with a single bone ignores the call.
  if(m_node->getBoneCount() > 1)
    m_node->getMeshPart(1).patch = patch;
}

void SkeletalItemModel::render(const glm::mat4& modelMatrix, std::int32_t frame)
{
  m_node->setLocalMatrix(modelMatrix);
  const auto* animation = m_node->getModel().animations;
  gsl_Assert(animation != nullptr);
  m_node->setAnimationAtLocalFrame(animation, core::Frame{frame});
  m_node->computePose(false);

  // Without a renderable the pose is still computed, but nothing is drawn.
  const auto& renderable = m_node->getRenderable();
  if(renderable == nullptr)
    return;

  // the menu's models are drawn with back faces culled and clockwise front faces, whatever their mesh says
  gl::RenderState objectState;
  objectState.setCullFace(true);
  objectState.setFrontFace(gl::api::FrontFaceDirection::Cw);
  // The opaque pass runs first, then the non-opaque pass. Each pushes the wanted default state and
  // then the object's state, and pops both afterwards.
  for(const auto& [mode, translucency] :
    {std::pair{render::material::RenderMode::Full, render::scene::Translucency::Opaque},
      std::pair{render::material::RenderMode::FullNonOpaque, render::scene::Translucency::NonOpaque}})
  {
    render::scene::RenderContext context{mode, std::nullopt, translucency};
    context.pushState(gl::RenderState::getWantedState());
    context.pushState(objectState);
    renderable->render(m_node.get(), context);
    context.popState();
    context.popState();
  }
}
} // namespace menu
