/*
 * Keeps a CPU-side image, a GPU texture of the same size and a screen quad that samples it, and
 * draws that quad as a renderable. The constructor makes only an empty image. init resizes that
 * same Image object in place, so holders of getImage see the new size, and rebuilds texture and
 * quad. render uploads the whole image before each draw, and asserts that init has run.
 */
#include "screenoverlay.h"

#include "mesh.h"
#include "render/material/effectmaterialsource.h"
#include "render/material/material.h"
#include "rendercontext.h"
#include "zemgl/gl/sampler.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace render::scene
{
// Gives getImage a non-null object before any viewport is known.
ScreenOverlay::ScreenOverlay() : m_image{gsl_lite::make_shared<Image>(glm::ivec2{0, 0})}
{
}

ScreenOverlay::~ScreenOverlay() = default;

void ScreenOverlay::init(material::EffectMaterialSource& materials, const glm::ivec2& viewport)
{
  // checked before anything changes, so a refused viewport leaves the overlay as it was
  if(viewport.x <= 0 || viewport.y <= 0)
    BOOST_THROW_EXCEPTION(std::runtime_error{"Cannot create screen overlay because the viewport is empty"});
  *m_image = Image{viewport};

  auto texture = gsl_lite::make_shared<Texture>(viewport, "screenoverlay");
  texture->assign(m_image->getData());
  // Nearest filtering with clamped edges maps one texel to each viewport pixel without mixing
  // neighbours.
  auto sampler = std::make_unique<gl::Sampler>("screenoverlay:sampler") | gl::set(gl::api::TextureMinFilter::Nearest) |
                 gl::set(gl::api::TextureMagFilter::Nearest) |
                 gl::set(gl::api::SamplerParameter::TextureWrapS, gl::api::TextureWrapMode::ClampToEdge) |
                 gl::set(gl::api::SamplerParameter::TextureWrapT, gl::api::TextureWrapMode::ClampToEdge);
  m_texture = std::make_shared<gl::TextureHandle<Texture>>(texture, std::move(sampler));

  const auto material = materials.getFlat(true, true, false);
  auto mesh = createScreenQuad({0, 0}, {0, 0}, material.get(), Translucency::NonOpaque, "screenoverlay");
  // The overlay owns the mesh, so the setters never outlive it.
  mesh->bind("u_input",
    [this](const material::DrawnNode*, const material::MaterialParameterOverrider&, gl::Uniform& uniform)
    { uniform.set(gsl_lite::not_null<std::shared_ptr<gl::TextureHandle<Texture>>>{m_texture}); });
  // Both setters read the overlay's members when the mesh draws, so a new texture handle or
  // setAlpha value takes effect on the next draw without rebinding.
  mesh->bind("u_alphaMultiplier", [this](const material::DrawnNode*, const material::MaterialParameterOverrider&,
                                    gl::Uniform& uniform) { uniform.set(m_alpha); });
  mesh->getRenderState().setBlend(0, true);
  mesh->getRenderState().setViewport(viewport);
  m_mesh = mesh.get();
}

void ScreenOverlay::render(const Node* /*node*/, RenderContext& /*context*/, int32_t /*instanceCount*/)
{
  BOOST_THROW_EXCEPTION(std::runtime_error{"Cannot render instanced ScreenOverlay"});
}

void ScreenOverlay::render(const Node* node, RenderContext& context)
{
  // Returning before the contract check lets other render modes reach the overlay even before
  // init.
  if(const auto mode = context.getRenderMode(); mode != RenderMode::Full && mode != RenderMode::FullNonOpaque)
    return;
  gsl_Expects(m_texture != nullptr && m_mesh != nullptr);

  // The overlay's own state is pushed around the mesh draw and popped after it, so it does not
  // carry over to later nodes.
  context.pushState(getRenderState());
  m_texture->getTexture()->assign(m_image->getData());
  m_mesh->render(node, context);
  context.popState();
}

bool ScreenOverlay::empty(Translucency /*translucency*/) const
{
  // Never reports empty for any translucency, so the overlay is never skipped as empty.
  return false;
}
} // namespace render::scene
