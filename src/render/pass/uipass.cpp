/*
 * Collects the interface in its own SRGBA8 target at the UI size, cleared at every bind, and
 * composites it with a non-opaque flat-material quad whose viewport is the display size, so the
 * texture is stretched to the display; render stores the alpha that the quad's setter reads during
 * that draw.
 */
#include "uipass.h"

#include "render/material/materialmanager.h"
#include "render/scene/rendercontext.h"

namespace render::pass
{
UIPass::UIPass(material::MaterialManager& materialManager, const glm::ivec2& uiViewport, const glm::ivec2& displayViewport)
    : m_mesh{scene::createScreenQuad(
        {0, 0}, {0, 0}, materialManager.getFlat(true, false, false), scene::Translucency::NonOpaque, "ui")}
    , m_colorBufferHandle{makeTarget<gl::SRGBA8>(uiViewport, "ui-color", false)}
    , m_fb{gl::FrameBufferBuilder{}
             .texture(gl::api::FramebufferAttachment::ColorAttachment0, m_colorBufferHandle->getTexture())
             .build("ui-fb")}
{
  m_mesh->bind("u_input", handleSetter(m_colorBufferHandle));
  m_mesh->bind("u_alphaMultiplier", [this](const material::DrawnNode*, const material::MaterialParameterOverrider&,
                                      gl::Uniform& uniform) { uniform.set(m_alpha); });
  // The framebuffer's state is merged first and the viewport then overridden, so the quad draws
  // over the display viewport rather than the UI size.
  m_mesh->getRenderState().merge(m_fb->getRenderState());
  m_mesh->getRenderState().setViewport(displayViewport);
}

void UIPass::bind(const std::function<void()>& doRender)
{
  m_colorBufferHandle->getTexture()->clear(gl::SRGBA8{});
  m_fb->bind();
  doRender();
  m_fb->unbind();
}

void UIPass::render(float alpha)
{
  m_alpha = alpha;
  scene::RenderContext context{scene::RenderMode::FullNonOpaque, std::nullopt, scene::Translucency::NonOpaque};
  m_mesh->render(nullptr, context);
}
} // namespace render::pass
