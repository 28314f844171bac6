/*
 * Composites the geometry and portal passes into "composition-color" with one of two materials
 * chosen per frame by whether the camera is in water. When bloom is on, it builds a bloom chain
 * from that result and mixes the chain's output back in, writing into "composition-bloomed". The
 * chain halves the size at each downsample step, blurs the smallest level and doubles the size at
 * each upsample step, each step reading the previous step's output.
 */
#include "worldcompositionpass.h"

#include "render/material/materialmanager.h"
#include "render/material/uniformparameter.h"
#include "render/scene/camera.h"
#include "screenpass.h"

#include <algorithm>

namespace render::pass
{
// One step: a linear target labelled name-kind-color, its framebuffer, and a quad labelled name
// that samples input with the framebuffer's viewport.
BloomPass::Step BloomPass::makeStep(const std::shared_ptr<material::Material>& material,
  const gsl_lite::not_null<std::shared_ptr<Handle>>& input, const glm::ivec2& size, const std::string& name,
  const std::string& kind)
{
  auto output = makeTarget<Pixel>(size, name + "-" + kind + "-color", true);
  auto fb = gl::FrameBufferBuilder{}.colorTexture(output->getTexture()).build(name + "-" + kind + "-fb");
  auto mesh = makePassQuad(material, *fb, name);
  mesh->bind("u_input", handleSetter(input));
  return Step{output, fb, mesh};
}

BloomPass::BloomPass(material::MaterialManager& materialManager, const gsl_lite::not_null<std::shared_ptr<Handle>>& input)
{
  const auto inputSize = input->getTexture()->getSize();
  // A target is never empty, also for inputs narrower than 32 texels.
  const auto levelSize = [](const glm::ivec2& size)
  {
    return glm::max(size, glm::ivec2{1, 1});
  };
  const auto downsample = materialManager.getBloomDownsample();
  auto current = input;
  for(std::size_t i = 0; i < Levels; ++i)
  {
    // Level i is the input size shifted right by i + 1, e.g. a 1920×1080 input gives 960×540 at i
    // = 0 and 480×270 at i = 1; levelSize keeps each side at least 1.
    const auto shift = static_cast<int>(i + 1);
    m_downsample.emplace_back(makeStep(downsample, current,
      levelSize({inputSize.x >> shift, inputSize.y >> shift}), "bloom:" + std::to_string(i), "downsample"));
    current = m_downsample.back().output;
  }
  // The blur runs on the smallest downsample level, and the upsample chain starts from its output.
  m_blur = std::make_unique<scene::SeparableBlur<Pixel>>("bloom-blur", materialManager, 2, false, current.get());
  current = m_blur->getBlurredTexture();
  const auto upsample = materialManager.getBloomUpsample();
  const auto blurSize = current->getTexture()->getSize();
  for(std::size_t i = 0; i < Levels; ++i)
  {
    const auto shift = static_cast<int>(i + 1);
    // Sizes are the blur's output size shifted left, not the downsample sizes; with a blur output
    // 13 texels high, the first upsample target is 26 high even when the level it mirrors was 27.
    m_upsample.emplace_back(makeStep(upsample, current, levelSize({blurSize.x << shift, blurSize.y << shift}),
      "bloom:" + std::to_string(i), "upsample"));
    current = m_upsample.back().output;
  }
}

void BloomPass::render()
{
  // Steps run in construction order because each one reads the previous step's output.
  for(const auto& step : m_downsample)
    drawPassQuad(*step.fb, *step.mesh);
  m_blur->render();
  for(const auto& step : m_upsample)
    drawPassQuad(*step.fb, *step.mesh);
}

WorldCompositionPass::WorldCompositionPass(material::MaterialManager& materialManager,
  const CompositionSettings& settings, const glm::ivec2& viewport,
  const gsl_lite::not_null<std::shared_ptr<GeometryPass>>& geometryPass,
  const gsl_lite::not_null<std::shared_ptr<PortalPass>>& portalPass)
    : m_noWaterMaterial{materialManager.getWorldComposition(false, settings.dof)}
    , m_inWaterMaterial{materialManager.getWorldComposition(true, settings.dof)}
    , m_colorBufferHandle{makeTarget<gl::SRGB8>(viewport, "composition-color", true, gl::api::TextureWrapMode::Repeat)}
    , m_fb{gl::FrameBufferBuilder{}
             .colorTexture(m_colorBufferHandle->getTexture())
             .depthTexture(geometryPass->getDepthBuffer())
             .build("composition-fb")}
    , m_bloomedBufferHandle{makeTarget<gl::SRGB8>(viewport, "composition-bloomed", true)}
    , m_fbBloom{gl::FrameBufferBuilder{}
                  .colorTexture(m_bloomedBufferHandle->getTexture())
                  .depthTexture(geometryPass->getDepthBuffer())
                  .build("composition-fb-bloom")}
    , m_noWaterMesh{makePassQuad(m_noWaterMaterial, *m_fb, "composition-no-water")}
    , m_inWaterMesh{makePassQuad(m_inWaterMaterial, *m_fb, "composition-water")}
    , m_bloomMesh{makePassQuad(materialManager.getBloom(), *m_fbBloom, "composition-bloom")}
{
  // The perturbation source is fixed here; with water denoising the quads read the blurred
  // texture, which holds this frame's perturbation only after PortalPass::renderBlur has run.
  const auto perturb = settings.waterDenoise ? portalPass->getBlurredBuffer() : portalPass->getNoisyBuffer();
  for(const auto& mesh : {m_noWaterMesh, m_inWaterMesh})
  {
    mesh->bind("u_portalPosition", handleSetter(portalPass->getPositionBuffer()));
    mesh->bind("u_portalPerturb", handleSetter(perturb));
    mesh->bind("u_geometryPosition", handleSetter(geometryPass->getPositionBuffer()));
    mesh->bind("u_texture", handleSetter(geometryPass->getColorBuffer()));
  }
  // Without bloom, m_bloom stays null and render returns before the bloom quad, whose u_bloom
  // setter requires it.
  if(settings.bloom)
    m_bloom = std::make_unique<BloomPass>(materialManager, m_colorBufferHandle);
  m_bloomMesh->bind("u_input", handleSetter(m_colorBufferHandle));
  m_bloomMesh->bind("u_bloom",
    [this](const material::DrawnNode*, const material::MaterialParameterOverrider&, gl::Uniform& uniform)
    {
      gsl_Expects(m_bloom != nullptr);
      uniform.set(m_bloom->getOutput());
    });
}

void WorldCompositionPass::updateCamera(const gsl_lite::not_null<std::shared_ptr<scene::Camera>>& camera)
{
  // The same camera skips rebinding; both materials get the camera, since either may be drawn.
  if(m_camera == camera.get())
    return;
  m_camera = camera.get();
  for(const auto& material : {m_noWaterMaterial, m_inWaterMaterial})
  {
    const auto block = material->getUniformBlock("Camera");
    gsl_Assert(block != nullptr);
    block->bindCameraBuffer(camera);
  }
}

void WorldCompositionPass::render(bool inWater)
{
  drawPassQuad(*m_fb, inWater ? *m_inWaterMesh : *m_noWaterMesh);
  if(m_bloom == nullptr)
    return;
  // The bloom chain reads "composition-color", so it runs after the composition and before the
  // bloom quad combines the two.
  m_bloom->render();
  drawPassQuad(*m_fbBloom, *m_bloomMesh);
}
} // namespace render::pass
