/*
 * Draws one material over an input texture into an SRGB8 target of the input's size, through a
 * screen quad whose uniform setters read the input handle, a time getter and the water flag;
 * render stores the flag before drawing, so the setter sees the value of the current call.
 */
#include "effectpass.h"

#include "render/material/material.h"
#include "screenpass.h"

namespace render::pass
{
// m_name is declared first, so it is already set when the quad, target and framebuffer
// initializers build their labels from it.
EffectPass::EffectPass(TimeGetter time, std::string name,
  const gsl_lite::not_null<std::shared_ptr<material::Material>>& material,
  const gsl_lite::not_null<std::shared_ptr<Handle>>& input)
    : m_name{std::move(name)}, m_mesh{scene::createScreenQuad(
                                 {0, 0}, {0, 0}, material, scene::Translucency::Opaque, m_name)},
      m_colorBufferHandle{makeTarget<Pixel>(input->getTexture()->getSize(), m_name + "-color", true)},
      m_fb{gl::FrameBufferBuilder{}.colorTexture(m_colorBufferHandle->getTexture()).build(m_name + "-fb")}
{
  m_mesh->bind("u_input", handleSetter(input));
  m_mesh->bind("u_time",
    [time = std::move(time)](
      const material::DrawnNode*, const material::MaterialParameterOverrider&, gl::Uniform& uniform)
    {
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(time().time_since_epoch());
      uniform.set(static_cast<float>(elapsed.count()));
    });
  m_mesh->bind("u_inWater", [this](const material::DrawnNode*, const material::MaterialParameterOverrider&,
                               gl::Uniform& uniform) { uniform.set(m_inWater ? 1.0f : 0.0f); });
  m_mesh->getRenderState().merge(m_fb->getRenderState());
}

void EffectPass::render(bool inWater)
{
  m_inWater = inWater;
  drawPassQuad(*m_fb, *m_mesh);
}
} // namespace render::pass
