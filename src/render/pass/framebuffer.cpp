/*
 * Pairs an off-screen SRGBA8 target and float depth texture with a screen quad that samples that
 * same colour target; callers draw into the target through bind, then render lays the result over
 * whatever framebuffer is bound at that point.
 */
#include "framebuffer.h"

#include "render/material/material.h"
#include "render/scene/rendercontext.h"
#include "zemgl/gl/renderstate.h"

namespace render::pass
{
Framebuffer::Framebuffer(const std::string& name, gsl_lite::not_null<std::shared_ptr<material::Material>> material,
  scene::Translucency translucencySelector, const glm::ivec2& size)
    : m_material{std::move(material)}
    , m_mesh{scene::createScreenQuad({0, 0}, {0, 0}, m_material, translucencySelector, name)}
    , m_depthBuffer{gsl_lite::make_shared<DepthTexture>(size, name + "-depth")}
    , m_colorBufferHandle{makeTarget<gl::SRGBA8>(size, name + "-color", true)}
    , m_fb{gl::FrameBufferBuilder{}
             .texture(gl::api::FramebufferAttachment::ColorAttachment0, m_colorBufferHandle->getTexture())
             .depthTexture(m_depthBuffer)
             .build(name + "-fb")}
    , m_translucencySelector{translucencySelector}
{
  m_mesh->bind("u_input", handleSetter(m_colorBufferHandle));
  using gl::api::BlendingFactor;
  // Premultiplied over: result = source + destination × (1 − source alpha), e.g. source (0.5, 0,
  // 0, 0.5) over opaque blue (0, 0, 1, 1) gives (0.5, 0, 0.5, 1).
  auto& state = m_mesh->getRenderState();
  state.setBlend(0, true);
  state.setBlendFactors(
    0, BlendingFactor::One, BlendingFactor::One, BlendingFactor::OneMinusSrcAlpha, BlendingFactor::OneMinusSrcAlpha);
}

void Framebuffer::bind(const std::function<void()>& doRender)
{
  m_fb->bind();
  // Merged into the existing wanted state rather than reset to the defaults, so settings the
  // caller made beforehand stay unless the target's state overrides them.
  gl::RenderState::getWantedState().merge(m_fb->getRenderState());
  gl::RenderState::applyWantedState();
  doRender();
  m_fb->unbind();
}

void Framebuffer::render()
{
  const auto opaque = m_translucencySelector == scene::Translucency::Opaque;
  scene::RenderContext context{
    opaque ? scene::RenderMode::Full : scene::RenderMode::FullNonOpaque, std::nullopt, m_translucencySelector};
  m_mesh->render(nullptr, context);
}
} // namespace render::pass
