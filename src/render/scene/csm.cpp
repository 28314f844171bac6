/*
 * Fits cascaded shadow maps of one directional light to the camera and drives their passes. update
 * slices the camera's depth range, wraps each slice's frustum corners in a snapped orthographic
 * light box and stores the result in the splits' vpMatrix. renderSplit fills the active split's
 * depth map, renderSquare turns every depth map into moments, and renderBlur blurs them. getBuffer
 * and getTextures hand the matrices and the blurred textures to geometry shaders.
 */
#include "csm.h"

#include "camera.h"
#include "mesh.h"
#include "render/material/material.h"
#include "render/material/materialmanager.h"
#include "rendercontext.h"
#include "zemgl/gl/sampler.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <string>

namespace render::scene
{
namespace
{
// Light-space bounds snap to this grid, so the projection moves in whole steps as the camera moves.
constexpr float SnapSize = 512.0f;

// Rounds down to multiples of SnapSize: -700 gives floor(-1.37) = -2, so -1024.
glm::vec3 snapDown(const glm::vec3& v)
{
  return glm::floor(v * (1.0f / SnapSize)) * SnapSize;
}

// Rounds up likewise: 700 gives ceil(1.37) = 2, so 1024.
glm::vec3 snapUp(const glm::vec3& v)
{
  return glm::ceil(v * (1.0f / SnapSize)) * SnapSize;
}
} // namespace

std::array<float, CSMSplitCount + 1> computeCSMSplitDistances(float nearPlane, float farPlane)
{
  // The logarithmic term divides by nearPlane and needs a positive ratio for std::pow.
  gsl_Expects(nearPlane > 0);
  std::array<float, CSMSplitCount + 1> distances{};
  distances[0] = nearPlane;
  for(std::size_t k = 1; k <= CSMSplitCount; ++k)
  {
    const float s = static_cast<float>(k) / static_cast<float>(CSMSplitCount);
    const float logarithmic = nearPlane * std::pow(farPlane / nearPlane, s);
    const float linear = nearPlane + (farPlane - nearPlane) * s;
    distances[k] = 0.5f * logarithmic + 0.5f * linear;
  }
  return distances;
}

glm::mat4 computeCSMLightProjection(const glm::vec3& lightSpaceMin, const glm::vec3& lightSpaceMax)
{
  const auto lo = snapDown(lightSpaceMin);
  const auto hi = snapUp(lightSpaceMax);
  // The light looks down -z, so casters in front of it have negative z, while glm::ortho takes
  // near and far as distances; hence the negated, swapped bounds. Example: z from -300 to -100
  // snaps to -512 and 0, giving near 0 and far 512.
  return glm::ortho(lo.x, hi.x, lo.y, hi.y, -hi.z, -lo.z);
}

std::array<glm::mat4, CSMSplitCount> computeCSMSplitMatrices(const glm::mat4& cameraView, float fieldOfView,
  float aspectRatio, float nearPlane, float farPlane, const glm::vec3& lightDir, const glm::vec3& lightUp)
{
  const auto distances = computeCSMSplitDistances(nearPlane, farPlane);

  auto world = glm::inverse(cameraView);
  const glm::vec3 position{world[3]};
  // The inverse view is the camera's world transform, and its last column is the position. Zeroing
  // that column lets the products below rotate the axes without adding the position, even though w
  // is 1.
  world[3] = glm::vec4{0.0f, 0.0f, 0.0f, 1.0f};
  const glm::vec3 up{world * glm::vec4{0.0f, 1.0f, 0.0f, 1.0f}};
  const glm::vec3 right{world * glm::vec4{1.0f, 0.0f, 0.0f, 1.0f}};
  const glm::vec3 forward{world * glm::vec4{0.0f, 0.0f, -1.0f, 1.0f}};

  // Half the slice height at distance d is d * tan(fov / 2): for 60 degrees and d = 10 it is about
  // 5.77, and the half width at aspect 16/9 is about 10.26.
  const float tanHalfFov = std::tan(0.5f * fieldOfView);
  // Placed at the origin, only the light's rotation matters, since the box below is fitted to
  // wherever the corners land.
  const auto lightView = glm::lookAt(glm::vec3{0.0f}, lightDir, lightUp);

  std::array<glm::mat4, CSMSplitCount> matrices{};
  for(std::size_t j = 0; j < CSMSplitCount; ++j)
  {
    const float dn = distances[j];
    const float df = distances[j + 1];
    const auto nearCenter = position + forward * dn;
    const auto farCenter = position + forward * df;
    const float hn = dn * tanHalfFov;
    const float wn = aspectRatio * hn;
    const float hf = df * tanHalfFov;
    const float wf = aspectRatio * hf;

    const std::array<glm::vec3, 8> corners{
      farCenter + up * hf - right * wf,
      farCenter + up * hf + right * wf,
      farCenter - up * hf - right * wf,
      farCenter - up * hf + right * wf,
      nearCenter + up * hn - right * wn,
      nearCenter + up * hn + right * wn,
      nearCenter - up * hn - right * wn,
      nearCenter - up * hn + right * wn,
    };

    glm::vec3 lo{std::numeric_limits<float>::max()};
    glm::vec3 hi{std::numeric_limits<float>::lowest()};
    for(const auto& corner : corners)
    {
      const glm::vec3 lightSpace{lightView * glm::vec4{corner, 1.0f}};
      lo = glm::min(lo, lightSpace);
      hi = glm::max(hi, lightSpace);
    }

    matrices[j] = computeCSMLightProjection(lo, hi) * lightView;
  }
  return matrices;
}

// Builds the split's nearest-filtered depth texture and its framebuffer, the linear RG16F moments
// texture and its framebuffer, a screen quad that reads the depth texture with the moments
// material, and a blur of the moments texture.
void CSM::Split::init(int32_t resolution, std::size_t index, material::MaterialManager& materialManager)
{
  const auto name = std::to_string(index);
  const glm::ivec2 size{resolution, resolution};

  // Outside the map the depth sampler returns 1, the value renderSplit clears to.
  static constexpr std::array<float, 4> BorderColor{1.0f, 1.0f, 1.0f, 1.0f};
  auto depthSampler = std::make_unique<gl::Sampler>("csm-texture/" + name + ":sampler") |
                      gl::set(gl::api::TextureMinFilter::Nearest) | gl::set(gl::api::TextureMagFilter::Nearest) |
                      gl::set(gl::api::SamplerParameter::TextureWrapS, gl::api::TextureWrapMode::ClampToBorder) |
                      gl::set(gl::api::SamplerParameter::TextureWrapT, gl::api::TextureWrapMode::ClampToBorder) |
                      gl::set(gl::api::TextureCompareMode::None);
  depthSampler->set(gl::api::SamplerParameter::TextureBorderColor, BorderColor.data());
  auto depthTexture = gsl_lite::make_shared<DepthTexture>(size, "csm-texture/" + name);
  depthTextureHandle = std::make_shared<DepthTextureHandle>(depthTexture, std::move(depthSampler));
  depthFramebuffer = gl::FrameBufferBuilder{}.depthTexture(depthTexture).build("csm-split-fb/" + name).get();

  auto squaredSampler = std::make_unique<gl::Sampler>("csm-texture/" + name + "/squared:sampler") |
                        gl::set(gl::api::TextureMinFilter::Linear) | gl::set(gl::api::TextureMagFilter::Linear) |
                        gl::set(gl::api::SamplerParameter::TextureWrapS, gl::api::TextureWrapMode::ClampToEdge) |
                        gl::set(gl::api::SamplerParameter::TextureWrapT, gl::api::TextureWrapMode::ClampToEdge);
  auto squaredTexture = gsl_lite::make_shared<SquaredTexture>(size, "csm-texture/" + name + "/squared");
  squaredTextureHandle = std::make_shared<SquaredTextureHandle>(squaredTexture, std::move(squaredSampler));
  squareFramebuffer =
    gl::FrameBufferBuilder{}.colorTexture(squaredTexture).build("csm-split-fb/" + name + "/square").get();

  squareMaterial = materialManager.getVSMSquare().get();
  auto mesh = createScreenQuad({0, 0}, {0, 0}, squareMaterial, Translucency::Opaque, "csm/" + name);
  // The split owns the mesh, so the setter never outlives it; it reads the current depth handle.
  mesh->bind("u_shadow",
    [this](const material::DrawnNode*, const material::MaterialParameterOverrider&, gl::Uniform& uniform)
    { uniform.set(gsl_lite::not_null<std::shared_ptr<DepthTextureHandle>>{depthTextureHandle}); });
  mesh->getRenderState().merge(squareFramebuffer->getRenderState());
  mesh->getMaterialGroup().set(RenderMode::Full, squareMaterial);
  squareMesh = mesh.get();

  squareBlur = std::make_shared<SeparableBlur<gl::RG16F>>("squareBlur-" + name, materialManager, 2, true);
  squareBlur->setInput(gsl_lite::not_null<std::shared_ptr<SquaredTextureHandle>>{squaredTextureHandle});
}

void CSM::Split::renderSquare()
{
  gsl_Expects(squareFramebuffer != nullptr && squareMesh != nullptr);
  squareFramebuffer->bind();
  // Full matches the material slot set in init; any other mode would find an empty slot, and
  // Mesh::renderImpl would draw nothing.
  RenderContext context{RenderMode::Full, std::nullopt, Translucency::Opaque};
  squareMesh->render(nullptr, context);
  squareFramebuffer->unbind();
}

void CSM::Split::renderBlur()
{
  gsl_Expects(squareBlur != nullptr);
  squareBlur->render();
}

// m_buffer is created from m_bufferData, so m_bufferData must stay declared before m_buffer.
CSM::CSM(int32_t resolution, material::MaterialManager& materialManager)
    : m_resolution{resolution}, m_buffer{"csm-data-ubo", gl::api::BufferUsage::DynamicDraw, m_bufferData}
{
  gsl_Expects(resolution > 0);
  for(std::size_t i = 0; i < m_splits.size(); ++i)
    m_splits[i].init(resolution, i, materialManager);
}

void CSM::update(const Camera& camera)
{
  // Call this before the frame's renderSplit calls; otherwise they draw with the previous
  // matrices.
  const auto matrices = computeCSMSplitMatrices(camera.getViewMatrix(), camera.getFieldOfView(),
    camera.getAspectRatio(), camera.getNearPlane(), camera.getFarPlane(), m_lightDir, m_lightUp);
  for(std::size_t i = 0; i < m_splits.size(); ++i)
    m_splits[i].vpMatrix = matrices[i];
}

void CSM::setActiveSplit(std::size_t idx)
{
  gsl_Expects(idx < m_splits.size());
  m_activeSplit = idx;
}

const glm::mat4& CSM::getActiveMatrix() const
{
  return m_splits.at(m_activeSplit).vpMatrix;
}

void CSM::renderSplit(const SplitRenderer& renderer)
{
  gsl_Expects(renderer != nullptr);
  auto& split = m_splits.at(m_activeSplit);
  // The clear goes through the texture before binding; depth 1 is the farthest value and stays
  // wherever no caster is drawn.
  split.depthTextureHandle->getTexture()->clear(DepthTexture::Pixel{1.0f});
  split.depthFramebuffer->bind();
  renderer(split.depthFramebuffer->getRenderState(), split.vpMatrix);
  split.depthFramebuffer->unbind();
}

void CSM::renderSquare()
{
  for(auto& split : m_splits)
    split.renderSquare();
}

void CSM::renderBlur()
{
  for(auto& split : m_splits)
    split.renderBlur();
}

std::array<glm::mat4, CSMSplitCount> CSM::getMatrices(const glm::mat4& modelMatrix) const
{
  std::array<glm::mat4, CSMSplitCount> matrices{};
  for(std::size_t i = 0; i < m_splits.size(); ++i)
    matrices[i] = m_splits[i].vpMatrix * modelMatrix;
  return matrices;
}

const CSM::Buffer& CSM::getBuffer(const glm::mat4& modelMatrix)
{
  // This uploads on every call, even when the node's matrix is unchanged, because one buffer holds
  // only one node's data at a time.
  m_bufferData.lightMVP = getMatrices(modelMatrix);
  m_bufferData.lightDir = glm::vec4{m_lightDir, 0.0f};
  m_buffer.setSubData(m_bufferData);
  return m_buffer;
}

void CSM::bindBuffer(const gl::UniformBlock& block, const glm::mat4& modelMatrix)
{
  block.bind(getBuffer(modelMatrix));
}

std::array<gsl_lite::not_null<std::shared_ptr<CSM::SquaredTextureHandle>>, CSMSplitCount> CSM::getTextures() const
{
  // These are the blurred copies, not the raw moments textures; the four indices assume four
  // splits.
  return {m_splits[0].squareBlur->getBlurredTexture(), m_splits[1].squareBlur->getBlurredTexture(),
    m_splits[2].squareBlur->getBlurredTexture(), m_splits[3].squareBlur->getBlurredTexture()};
}
} // namespace render::scene
