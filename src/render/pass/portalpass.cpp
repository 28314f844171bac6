/*
 * Holds the portal target, which shares the geometry pass's depth texture, and a blur of its
 * perturbation texture; bind resets the position buffer and lets the callback draw with the
 * target's render state, and renderBlur then blurs what was drawn.
 */
#include "portalpass.h"

#include "render/material/materialmanager.h"

#include <limits>

namespace render::pass
{
PortalPass::PortalPass(material::MaterialManager& materialManager,
  const gsl_lite::not_null<std::shared_ptr<GeometryPass>>& geometryPass, const glm::vec2& viewport)
    : m_positionBufferHandle{makeTarget<gl::ScalarFloat>(glm::ivec2{viewport}, "portal-position", false)}
    , m_perturbBufferHandle{makeTarget<gl::RGB32F>(glm::ivec2{viewport}, "portal-perturb", true)}
    , m_fb{gl::FrameBufferBuilder{}
             .textureNoBlend(gl::api::FramebufferAttachment::ColorAttachment0, m_perturbBufferHandle->getTexture())
             .textureNoBlend(gl::api::FramebufferAttachment::ColorAttachment1, m_positionBufferHandle->getTexture())
             .depthTexture(geometryPass->getDepthBuffer())
             .build("portal-fb")}
    , m_blur{"perturb", materialManager, 4, true, m_perturbBufferHandle.get()}
{
}

void PortalPass::bind(const std::function<void(const gl::RenderState&)>& doRender)
{
  // Only the position buffer is cleared here; the perturbation texture is not.
  m_positionBufferHandle->getTexture()->clear(gl::ScalarFloat{{-std::numeric_limits<float>::infinity()}});
  m_fb->bind();
  doRender(m_fb->getRenderState());
  m_fb->unbind();
}

void PortalPass::renderBlur()
{
  // Reads "portal-perturb", so it belongs after bind has drawn the surfaces.
  m_blur.render();
}
} // namespace render::pass
