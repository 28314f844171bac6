// Cascaded shadow maps of one directional light: four depth ranges of the camera's view, each with a
// light projection fitted around it, a depth map, its moments texture and a blurred copy of that.
#pragma once

#include "blur.h"
#include "render/material/csmprovider.h"
#include "zemgl/gl/buffer.h"
#include "zemgl/gl/framebuffer.h"
#include "zemgl/gl/pixel.h"
#include "zemgl/gl/renderstate.h"
#include "zemgl/gl/texture.h"
#include "zemgl/gl/texturehandle.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>

namespace render::material
{
class Material;
class MaterialManager;
} // namespace render::material

namespace render::scene
{
class Camera;
class Mesh;

// The shaders' "CSM" uniform block (std140): every split's light view-projection times the model matrix
// of the node being drawn, and the light direction (w = 0).
struct CSMBuffer
{
  std::array<glm::mat4, 4> lightMVP{glm::mat4{0.0f}, glm::mat4{0.0f}, glm::mat4{0.0f}, glm::mat4{0.0f}};
  glm::vec4 lightDir{0.0f};
};
static_assert(sizeof(CSMBuffer) == 272);
static_assert(offsetof(CSMBuffer, lightDir) == 256);

inline constexpr std::size_t CSMSplitCount = material::CSMProvider::SplitCount;

// The camera distances where the splits begin and end: element 0 is the near distance, element 4 the far
// distance, and split j covers [d_j, d_j+1]; each inner distance is the mean of the logarithmic and the
// linear split. Precondition: 0 < nearPlane.
[[nodiscard]] std::array<float, CSMSplitCount + 1> computeCSMSplitDistances(float nearPlane, float farPlane);

// The orthographic light projection around a light-space box, its x, y and z bounds first widened
// outwards to multiples of 512 units; geometry in front of the light (negative z) lies between its planes.
[[nodiscard]] glm::mat4 computeCSMLightProjection(const glm::vec3& lightSpaceMin, const glm::vec3& lightSpaceMax);

// The light view-projection of every split for a camera (view matrix, vertical field of view in radians,
// aspect ratio, near and far distance) and a light (direction, up vector).
[[nodiscard]] std::array<glm::mat4, CSMSplitCount> computeCSMSplitMatrices(const glm::mat4& cameraView,
  float fieldOfView, float aspectRatio, float nearPlane, float farPlane, const glm::vec3& lightDir,
  const glm::vec3& lightUp);

// Held by shared pointer by the render system and the material manager. Each frame: update, then per
// split setActiveSplit and renderSplit, then renderSquare and renderBlur; the geometry materials read
// getBuffer (through bindBuffer) and getTextures. Main thread with the GL context current.
class CSM final : public material::CSMProvider
{
public:
  using DepthTexture = gl::TextureDepth<float>;
  using DepthTextureHandle = gl::TextureHandle<DepthTexture>;
  using SquaredTexture = gl::Texture2D<gl::RG16F>;
  using SquaredTextureHandle = gl::TextureHandle<SquaredTexture>;
  using Buffer = gl::Buffer<CSMBuffer, gl::api::BufferTarget::UniformBuffer>;
  // Draws the shadow casters with the split framebuffer's state and the split's light view-projection.
  using SplitRenderer = std::function<void(const gl::RenderState& state, const glm::mat4& viewProjection)>;

  struct Split
  {
    glm::mat4 vpMatrix{1.0f};
    std::shared_ptr<DepthTextureHandle> depthTextureHandle;
    std::shared_ptr<gl::Framebuffer> depthFramebuffer;
    std::shared_ptr<SquaredTextureHandle> squaredTextureHandle;
    std::shared_ptr<gl::Framebuffer> squareFramebuffer;
    std::shared_ptr<material::Material> squareMaterial;
    std::shared_ptr<Mesh> squareMesh;
    std::shared_ptr<SeparableBlur<gl::RG16F>> squareBlur;

    // Creates every texture, framebuffer, the moments quad and the blur of split index.
    void init(int32_t resolution, std::size_t index, material::MaterialManager& materialManager);
    // Writes the depth moments of the depth texture into the squared texture.
    void renderSquare();
    void renderBlur();
  };

  // Precondition: resolution > 0 (texels per side of every shadow texture).
  CSM(int32_t resolution, material::MaterialManager& materialManager);
  // The splits' quads refer to their splits, which must therefore stay in place.
  CSM(const CSM&) = delete;
  CSM& operator=(const CSM&) = delete;
  CSM(CSM&&) = delete;
  CSM& operator=(CSM&&) = delete;
  ~CSM() = default;

  [[nodiscard]] int32_t getResolution() const noexcept
  {
    return m_resolution;
  }

  // Fits every split's light projection around its slice of the camera's view.
  void update(const Camera& camera);

  // Precondition: idx < 4.
  void setActiveSplit(std::size_t idx);
  [[nodiscard]] std::size_t getActiveSplit() const noexcept
  {
    return m_activeSplit;
  }
  // The active split's light view-projection.
  [[nodiscard]] const glm::mat4& getActiveMatrix() const override;

  // Clears the active split's depth to 1, binds its framebuffer, runs renderer and unbinds.
  void renderSplit(const SplitRenderer& renderer);
  void renderSquare();
  void renderBlur();

  // Element i: split i's light view-projection x modelMatrix.
  [[nodiscard]] std::array<glm::mat4, CSMSplitCount> getMatrices(const glm::mat4& modelMatrix) const;
  // The "CSM" buffer for a node, uploaded on every call.
  [[nodiscard]] const Buffer& getBuffer(const glm::mat4& modelMatrix);
  // Binds getBuffer(modelMatrix) to block.
  void bindBuffer(const gl::UniformBlock& block, const glm::mat4& modelMatrix) override;
  // The blurred moments textures, split order.
  [[nodiscard]] std::array<gsl_lite::not_null<std::shared_ptr<SquaredTextureHandle>>, CSMSplitCount>
  getTextures() const override;

  [[nodiscard]] const std::array<Split, CSMSplitCount>& getSplits() const noexcept
  {
    return m_splits;
  }

private:
  int32_t m_resolution;
  glm::vec3 m_lightDir{0.0f, -1.0f, 0.0f};
  glm::vec3 m_lightUp{1.0f, 0.0f, 0.0f};
  std::array<Split, CSMSplitCount> m_splits;
  std::size_t m_activeSplit = 0;
  CSMBuffer m_bufferData;
  Buffer m_buffer;
};
} // namespace render::scene
