/*
 * Owns the G-buffer targets and the ghost layer, which share one depth texture; bind and
 * bindGhostLayer reset the wanted GL state to the defaults plus the chosen framebuffer's state
 * before running the draw callback, and clear prepares every target for the next frame, skipping
 * the ghost layer when nothing was drawn into it.
 */
#include "geometrypass.h"

#include "zemgl/gl/renderstate.h"

#include <utility>

namespace render::pass
{
namespace
{
auto makeDepthHandle(const gsl_lite::not_null<std::shared_ptr<GeometryPass::DepthTexture>>& texture)
{
  auto sampler = std::make_unique<gl::Sampler>("depth:sampler")
                 | gl::set(gl::api::SamplerParameter::TextureWrapS, gl::api::TextureWrapMode::ClampToEdge)
                 | gl::set(gl::api::SamplerParameter::TextureWrapT, gl::api::TextureWrapMode::ClampToEdge)
                 | gl::set(gl::api::TextureMinFilter::Linear) | gl::set(gl::api::TextureMagFilter::Linear);
  return gsl_lite::make_shared<GeometryPass::DepthHandle>(texture, std::move(sampler));
}

// Binds fb, makes the defaults merged with its state the wanted state, applies it and runs the callback.
void bindAndDraw(const gl::Framebuffer& fb, const std::function<void()>& doRender)
{
  fb.bind();
  auto& wanted = gl::RenderState::getWantedState();
  // Starting from the defaults keeps state left over from an earlier pass out of this draw.
  wanted = gl::RenderState::getDefaults();
  wanted.merge(fb.getRenderState());
  gl::RenderState::applyWantedState();
  doRender();
}
} // namespace

GeometryPass::GeometryPass(const glm::ivec2& viewport)
    : m_depthBuffer{gsl_lite::make_shared<DepthTexture>(viewport, "geometry-depth")}
    , m_depthBufferHandle{makeDepthHandle(m_depthBuffer)}
    , m_colorBufferHandle{makeTarget<gl::SRGBA8>(viewport, "geometry-color", true)}
    , m_reflectiveBufferHandle{makeTarget<gl::SRGBA8>(viewport, "geometry-reflective", true)}
    , m_positionBufferHandle{makeTarget<gl::RGB32F>(viewport, "geometry-position", false)}
    , m_normalBufferHandle{makeTarget<gl::RGB16F>(viewport, "geometry-normal", false)}
    , m_fb{gl::FrameBufferBuilder{}
             .texture(gl::api::FramebufferAttachment::ColorAttachment0, m_colorBufferHandle->getTexture())
             .textureNoBlend(gl::api::FramebufferAttachment::ColorAttachment1, m_normalBufferHandle->getTexture())
             .textureNoBlend(gl::api::FramebufferAttachment::ColorAttachment2, m_positionBufferHandle->getTexture())
             .textureNoBlend(gl::api::FramebufferAttachment::ColorAttachment3, m_reflectiveBufferHandle->getTexture())
             .depthTexture(m_depthBuffer)
             .build("geometry-fb")}
    , m_ghostLayerHandle{makeTarget<gl::SRGBA8>(viewport, "ghost-layer", false)}
    , m_ghostLayerFb{gl::FrameBufferBuilder{}
                       .texture(gl::api::FramebufferAttachment::ColorAttachment0, m_ghostLayerHandle->getTexture())
                       .depthTexture(m_depthBuffer)
                       .build("ghost-layer-fb")}
{
  // The drawn flag starts false, so the first clear would skip the layer; clearing it here makes
  // it transparent from the start.
  m_ghostLayerHandle->getTexture()->clear(gl::SRGBA8{});
}

void GeometryPass::clear(float farPlane)
{
  // Alpha 1 of 255: marks the colour as written by the clear.
  m_colorBufferHandle->getTexture()->clear(gl::SRGBA8{{0, 0, 0, 1}});
  // Pixels without geometry get a camera-space position on the far plane, e.g. farPlane 1000 gives
  // (0, 0, −1000).
  m_positionBufferHandle->getTexture()->clear(gl::RGB32F{{0.0f, 0.0f, -farPlane}});
  m_reflectiveBufferHandle->getTexture()->clear(gl::SRGBA8{});
  m_depthBuffer->clear(DepthTexture::Pixel{1.0f});
  m_normalBufferHandle->getTexture()->clear(gl::RGB16F{});
  // std::exchange returns the old flag and resets it, so the layer is cleared once after a frame
  // that drew ghosts and not again until ghosts are drawn.
  if(std::exchange(m_ghostLayerDrawn, false))
    m_ghostLayerHandle->getTexture()->clear(gl::SRGBA8{});
}

void GeometryPass::bindGhostLayer(const std::function<void()>& doRender)
{
  // Set before the callback, so the next clear empties the layer even if the callback drew
  // nothing.
  m_ghostLayerDrawn = true;
  bindAndDraw(*m_ghostLayerFb, doRender);
  m_ghostLayerFb->unbind();
}

void GeometryPass::bind(const std::function<void()>& doRender)
{
  // Unlike the ghost layer there is no unbind, so later draws go to "geometry-fb" until another
  // framebuffer is bound.
  bindAndDraw(*m_fb, doRender);
}
} // namespace render::pass
