/*
 * Builds and runs the chain of render targets a frame passes through. resize builds every pass,
 * the backbuffer and both effect chains into a local Targets and moves it into m_targets only at
 * the end; apply swaps in new settings and puts the old ones back if that rebuild throws. A frame
 * fills the G-buffer, the ghost layer and the portal buffers, then worldCompositionPass runs the
 * screen-space passes, the composition, the rooms' dust and the world effects, and blits the
 * result into the backbuffer. The UI is drawn onto the backbuffer, and renderBackbufferEffects
 * sends the result to the window. In each chain an effect reads the output of the one before it.
 */
#include "renderpipeline.h"

#include "render/material/material.h"
#include "render/material/materialmanager.h"
#include "render/pass/edgedetectionpass.h"
#include "render/pass/geometrypass.h"
#include "render/pass/hbaopass.h"
#include "render/pass/portalpass.h"
#include "render/pass/uipass.h"
#include "render/pass/worldcompositionpass.h"
#include "render/scene/node.h"
#include "render/scene/rendercontext.h"
#include "zemgl/gl/renderstate.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace render
{
RenderPipeline::RenderPipeline(material::MaterialManager& materialManager, const glm::ivec2& renderViewport,
  const glm::ivec2& uiViewport, const glm::ivec2& displayViewport)
    : m_time{materialManager.getTimeGetter()}
{
  // Forced, so the targets are built even when the given viewports equal the initial {-1, -1}.
  resize(materialManager, renderViewport, uiViewport, displayViewport, true);
}

RenderPipeline::~RenderPipeline() = default;

void RenderPipeline::apply(const RenderSettings& settings, material::MaterialManager& materialManager)
{
  // The new settings must be in place before resize, because resize reads m_renderSettings for the
  // composition settings and both effect chains.
  auto previous = std::exchange(m_renderSettings, settings);
  try
  {
    resize(materialManager, m_renderViewport, m_uiViewport, m_displayViewport, true);
  }
  catch(...)
  {
    // m_targets is still the previous build, since resize assigns it only after everything
    // succeeded, so restoring the settings makes the two match again.
    m_renderSettings = std::move(previous);
    throw;
  }
}

void RenderPipeline::resize(material::MaterialManager& materialManager, const glm::ivec2& renderViewport,
  const glm::ivec2& uiViewport, const glm::ivec2& displayViewport, bool force)
{
  // Without force, equal viewports keep the current targets, even if the settings changed since.
  if(!force && renderViewport == m_renderViewport && uiViewport == m_uiViewport && displayViewport == m_displayViewport)
    return;

  // Everything is built aside first, so that a failure leaves the working pipeline in place.
  Targets targets;
  // Every later pass that samples the G-buffer shares this one, so it is made first.
  const auto geometryPass = gsl_lite::make_shared<pass::GeometryPass>(renderViewport);
  targets.geometryPass = geometryPass;
  const auto portalPass
    = gsl_lite::make_shared<pass::PortalPass>(materialManager, geometryPass, glm::vec2{renderViewport});
  targets.portalPass = portalPass;
  // A render viewport under 4 pixels must not give an empty ambient-occlusion target.
  targets.hbaoPass = std::make_shared<pass::HBAOPass>(
    materialManager, glm::max(renderViewport / 4, glm::ivec2{1, 1}), geometryPass);
  targets.edgeDetectionPass = std::make_shared<pass::EdgeDetectionPass>(materialManager, renderViewport, geometryPass);
  targets.worldCompositionPass = std::make_shared<pass::WorldCompositionPass>(materialManager,
    pass::CompositionSettings{m_renderSettings.dof, m_renderSettings.bloom, m_renderSettings.waterDenoise},
    renderViewport, geometryPass, portalPass);
  targets.uiPass = std::make_shared<pass::UIPass>(materialManager, uiViewport, displayViewport);

  // The backbuffer framebuffer draws into this same texture, so the backbuffer effects sample
  // whatever was drawn into the backbuffer.
  auto backbufferTexture = gsl_lite::make_shared<gl::Texture2D<pass::EffectPass::Pixel>>(displayViewport, "backbuffer-texture");
  auto backbufferHandle = gsl_lite::make_shared<pass::EffectPass::Handle>(
    backbufferTexture, std::make_unique<gl::Sampler>("backbuffer:sampler"));
  targets.backbufferTextureHandle = backbufferHandle.get();
  targets.backbuffer
    = gl::FrameBufferBuilder{}.texture(gl::api::FramebufferAttachment::ColorAttachment0, backbufferTexture).build("backbuffer").get();

  // These read the passes stored in targets above, so they must come after them.
  initWorldEffects(targets, materialManager);
  initBackbufferEffects(targets, materialManager);
  // The dust, drawn after the composition, tells from these whether a ghost lies in front of it, and shows through
  // it.
  const auto dust = materialManager.getDust();
  // The dust material comes from the material manager and outlives a rebuild, so its uniforms are
  // rebound each time to the new geometry pass's buffers.
  const auto ghostLayer = dust->getUniform("u_ghostLayer");
  const auto position = dust->getUniform("u_geometryPosition");
  gsl_Assert(ghostLayer != nullptr && position != nullptr);
  ghostLayer->bind(pass::handleSetter(geometryPass->getGhostLayer()));
  position->bind(pass::handleSetter(geometryPass->getPositionBuffer()));

  // Committed last: an exception anywhere above leaves the previous viewports and targets
  // untouched.
  m_renderViewport = renderViewport;
  m_uiViewport = uiViewport;
  m_displayViewport = displayViewport;
  m_targets = std::move(targets);
}

RenderPipeline::EffectPtr RenderPipeline::addEffect(std::vector<EffectPtr>& chain, const std::string& prefix,
  std::shared_ptr<pass::EffectPass::Handle>& input, const std::string& name,
  const gsl_lite::not_null<std::shared_ptr<material::Material>>& material) const
{
  // Named prefix plus name, for example "fx:" and "fxaa" give "fx:fxaa". The not_null conversion
  // requires input to be set.
  auto effect = std::make_shared<pass::EffectPass>(
    m_time, prefix + name, material, gsl_lite::not_null<std::shared_ptr<pass::EffectPass::Handle>>{input});
  chain.emplace_back(effect);
  // The next effect added to the chain reads this one's output.
  input = effect->getOutput().get();
  return effect;
}

void RenderPipeline::initWorldEffects(Targets& targets, material::MaterialManager& materialManager) const
{
  static const std::string Prefix = "fx:";
  const auto& s = m_renderSettings;
  auto& chain = targets.worldEffects;
  chain.clear();
  // The chain starts from the bloomed image when bloom is on, otherwise from the plain
  // composition.
  std::shared_ptr<pass::EffectPass::Handle> input = targets.worldCompositionPass->getOutput().get();

  if(s.hbao || s.edges)
  {
    // A single masking effect serves both inputs, with a material chosen by the two flags. Only
    // the samplers it uses are bound.
    const auto masking = addEffect(chain, Prefix, input, "masking", materialManager.getMasking(s.hbao, s.edges));
    if(s.hbao)
      masking->getMesh()->bind(
        "u_ao", [hbao = targets.hbaoPass](const material::DrawnNode*, const material::MaterialParameterOverrider&,
                  gl::Uniform& uniform) { uniform.set(hbao->getBlurredBuffer()); });
    if(s.edges)
      masking->getMesh()->bind("u_edges",
        [edges = targets.edgeDetectionPass](const material::DrawnNode*, const material::MaterialParameterOverrider&,
          gl::Uniform& uniform) { uniform.set(edges->getBuffer()); });
  }
  // The chain order is masking, fxaa, underwater-movement, reflective, lens, velvia, death,
  // filmGrain. Underwater-movement, reflective and death are always added, so the chain is never
  // empty.
  if(s.fxaaActive)
    static_cast<void>(addEffect(chain, Prefix, input, "fxaa", materialManager.getFXAA(s.fxaaPreset)));
  static_cast<void>(
    addEffect(chain, Prefix, input, "underwater-movement", materialManager.getUnderwaterMovement()));
  const auto reflective = addEffect(chain, Prefix, input, "reflective", materialManager.getReflective());
  // The reflective effect samples the G-buffer's normals and its reflective mask.
  reflective->getMesh()->bind("u_normal", pass::handleSetter(targets.geometryPass->getNormalBuffer()));
  reflective->getMesh()->bind("u_reflective", pass::handleSetter(targets.geometryPass->getReflectiveBuffer()));
  if(s.lensDistortion)
    static_cast<void>(addEffect(chain, Prefix, input, "lens", materialManager.getLensDistortion()));
  if(s.velvia)
    static_cast<void>(addEffect(chain, Prefix, input, "velvia", materialManager.getVelvia()));
  static_cast<void>(addEffect(chain, Prefix, input, "death", materialManager.getDeath()));
  if(s.filmGrain)
    static_cast<void>(addEffect(chain, Prefix, input, "filmGrain", materialManager.getFilmGrain()));
}

void RenderPipeline::initBackbufferEffects(Targets& targets, material::MaterialManager& materialManager) const
{
  static const std::string Prefix = "postfx:";
  const auto& s = m_renderSettings;
  auto& chain = targets.backbufferEffects;
  chain.clear();
  auto input = targets.backbufferTextureHandle;

  if(s.crtActive)
  {
    // Only versions 0 to 2 exist. Any other value throws, which aborts the rebuild, and when
    // called through apply it also restores the previous settings.
    switch(s.crtVersion)
    {
    case 0:
      static_cast<void>(addEffect(chain, Prefix, input, "crt0", materialManager.getCRTV0()));
      break;
    case 1:
      static_cast<void>(addEffect(chain, Prefix, input, "crt1", materialManager.getCRTV1()));
      break;
    case 2:
      static_cast<void>(addEffect(chain, Prefix, input, "crt2", materialManager.getCRTV2()));
      break;
    default:
      BOOST_THROW_EXCEPTION(std::out_of_range{"invalid crt version"});
    }
  }
  // Left out when both values are zero.
  if(s.getBrightness() != 0 || s.getContrast() != 0)
    static_cast<void>(addEffect(chain, Prefix, input, "brightness-contrast",
      materialManager.getBrightnessContrast(s.getBrightness(), s.getContrast())));
}

void RenderPipeline::clearBackbuffer()
{
  gsl_Expects(m_targets.backbufferTextureHandle != nullptr);
  m_targets.backbufferTextureHandle->getTexture()->clear(pass::EffectPass::Pixel{});
}

void RenderPipeline::updateCamera(const gsl_lite::not_null<std::shared_ptr<scene::Camera>>& camera)
{
  m_targets.worldCompositionPass->updateCamera(camera);
  // Only updated when HBAO is on, matching worldCompositionPass, which renders it only then.
  if(m_renderSettings.hbao)
    m_targets.hbaoPass->updateCamera(camera);
}

void RenderPipeline::bindGeometryFrameBuffer(const std::function<void()>& doRender, float farPlane)
{
  // Cleared with the far plane before drawing.
  m_targets.geometryPass->clear(farPlane);
  m_targets.geometryPass->bind(doRender);
}

void RenderPipeline::bindGhostLayerFrameBuffer(const std::function<void(const gl::RenderState&)>& doRender)
{
  using gl::api::BlendingFactor;
  // colour as the ghosts blend in the G-buffer; the coverage (alpha) as a ghost covers those behind it
  gl::RenderState over;
  over.setBlend(0, true);
  over.setBlendFactors(0, BlendingFactor::SrcAlpha, BlendingFactor::One, BlendingFactor::OneMinusSrcAlpha,
    BlendingFactor::OneMinusSrcAlpha);
  m_targets.geometryPass->bindGhostLayer([&doRender, &over]() { doRender(over); });
}

void RenderPipeline::bindPortalFrameBuffer(const std::function<void(const gl::RenderState&)>& doRender)
{
  m_targets.portalPass->bind(doRender);
}

const gl::Framebuffer& RenderPipeline::getCompositionOutput() const
{
  return *m_targets.worldCompositionPass->getOutputFramebuffer();
}

void RenderPipeline::worldCompositionPass(std::span<const RoomDust> rooms, bool inWater)
{
  // These passes run before the composition and the world effects, which sample their buffers.
  if(m_renderSettings.waterDenoise)
    m_targets.portalPass->renderBlur();
  if(m_renderSettings.hbao)
    m_targets.hbaoPass->render();
  if(m_renderSettings.edges)
    m_targets.edgeDetectionPass->render();
  m_targets.worldCompositionPass->render(inWater);
  // The dust goes into the composition output after the composition, so every world effect also
  // processes it.
  renderPortalClippedRooms(rooms);

  // Tracks the last framebuffer drawn, which is the one blitted at the end.
  const gl::Framebuffer* source = &getCompositionOutput();
  for(const auto& effect : m_targets.worldEffects)
  {
    // Each world effect is told whether the camera is in water.
    effect->render(inWater);
    source = effect->getFramebuffer().get().get();
  }

  gsl_Expects(m_targets.backbuffer != nullptr);
  gl::RenderState::getWantedState().setViewport(m_displayViewport);
  gl::RenderState::applyWantedState();
  source->blit(*m_targets.backbuffer);
}

void RenderPipeline::renderPortalClippedRooms(std::span<const RoomDust> rooms)
{
  const auto& target = getCompositionOutput();
  target.bind();
  // The target's own state sits at the bottom of the stack, under each room's scissor state.
  scene::RenderContext context{scene::RenderMode::FullNonOpaque, std::nullopt, scene::Translucency::NonOpaque};
  context.pushState(target.getRenderState());
  for(const auto& room : rooms)
  {
    // Rooms the portal walk did not reach stay invisible and draw no dust, and neither do rooms
    // without a dust node.
    if(!room.room->isVisible() || room.dust == nullptr)
      continue;
    // Pushed and popped per room, so each room's dust is clipped only to that room's portal
    // rectangles.
    context.pushState(scene::scissoredTo(*room.room));
    // All visitors share one set of buffers.
    scene::RenderVisitor visitor{context, true, m_dustVisitorBuffers};
    visitor.visitChildren(*room.dust);
    visitor.renderQueue(std::nullopt);
    context.popState();
  }
  target.unbind();
}

void RenderPipeline::withBackbuffer(const std::function<void()>& doRender)
{
  gsl_Expects(m_targets.backbuffer != nullptr);
  m_targets.backbuffer->bind();
  gl::RenderState::getWantedState().setViewport(m_displayViewport);
  gl::RenderState::applyWantedState();
  doRender();
  m_targets.backbuffer->unbind();
}

void RenderPipeline::bindUiFrameBuffer(const std::function<void()>& doRender)
{
  m_targets.uiPass->bind(doRender);
}

void RenderPipeline::renderUiFrameBuffer(float alpha)
{
  gsl_Expects(m_targets.backbuffer != nullptr);
  m_targets.backbuffer->bind();
  // The UI lands in the backbuffer before renderBackbufferEffects, so those effects process it as
  // well.
  m_targets.uiPass->render(alpha);
  m_targets.backbuffer->unbind();
}

void RenderPipeline::renderBackbufferEffects()
{
  gsl_Expects(m_targets.backbuffer != nullptr);
  gl::RenderState::getWantedState().setViewport(m_displayViewport);
  gl::RenderState::applyWantedState();
  // Starts from the backbuffer. Each effect renders with inWater false, and the last framebuffer
  // drawn goes to the window at the display viewport.
  const gl::Framebuffer* source = m_targets.backbuffer.get();
  for(const auto& effect : m_targets.backbufferEffects)
  {
    effect->render(false);
    source = effect->getFramebuffer().get().get();
  }
  source->blitToBackbuffer(m_displayViewport);
}
} // namespace render
