// The render camera: perspective projection, a view matrix set from outside, and the "Camera" uniform
// buffer that carries both to the shaders.
#pragma once

#include "render/material/cameraprovider.h"
#include "zemgl/gl/buffer.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <numbers>

namespace render::scene
{
// The shaders' "Camera" uniform block (std140).
struct CameraMatrices
{
  glm::mat4 projection{1.0f};
  glm::mat4 view{1.0f};
  glm::mat4 viewProjection{1.0f};
  glm::vec4 screenSize{0.0f}; // width, height, 0, 0
  float aspectRatio = 1.0f;   // width / height
  float nearPlane = 0.0f;
  float farPlane = 1.0f;
  float padding = 0.0f;
};
static_assert(sizeof(CameraMatrices) == 224);
static_assert(offsetof(CameraMatrices, screenSize) == 192 && offsetof(CameraMatrices, aspectRatio) == 208 &&
              offsetof(CameraMatrices, farPlane) == 216);

using CameraMatricesBuffer = gl::Buffer<CameraMatrices, gl::api::BufferTarget::UniformBuffer>;

// Matrices are recomputed lazily and the buffer is uploaded at most once per change, when it is bound.
// Creating a camera needs the GL context. Main thread only.
class Camera final : public material::CameraProvider
{
public:
  // 60 degrees, in radians.
  static constexpr float DefaultFov = std::numbers::pi_v<float> / 3.0f;

  // screenSize in pixels; near and far plane distances in world units. A screen height of 0 is a
  // precondition failure.
  Camera(const glm::vec2& screenSize, float nearPlane, float farPlane);

  // Right-handed perspective with clip depth -1..1.
  [[nodiscard]] const glm::mat4& getProjectionMatrix();
  // projection x view.
  [[nodiscard]] const glm::mat4& getViewProjectionMatrix();
  // The "Camera" buffer, brought up to date first.
  [[nodiscard]] const CameraMatricesBuffer& getMatricesBuffer();
  // Binds getMatricesBuffer to block.
  void bindMatricesBuffer(const gl::UniformBlock& block) override;

  void setViewMatrix(const glm::mat4& view);
  [[nodiscard]] const glm::mat4& getViewMatrix() const noexcept
  {
    return m_matrices.view;
  }
  // Vertical field of view in radians; marks everything for recomputation even when unchanged.
  void setFieldOfView(float fieldOfView);
  [[nodiscard]] float getFieldOfView() const noexcept
  {
    return m_fieldOfView;
  }
  // Nothing happens when the size is unchanged.
  void setScreenSize(const glm::vec2& size);
  [[nodiscard]] glm::vec2 getScreenSize() const noexcept
  {
    return glm::vec2{m_matrices.screenSize};
  }
  [[nodiscard]] float getAspectRatio() const noexcept
  {
    return m_matrices.aspectRatio;
  }
  [[nodiscard]] float getNearPlane() const noexcept
  {
    return m_matrices.nearPlane;
  }
  [[nodiscard]] float getFarPlane() const noexcept
  {
    return m_matrices.farPlane;
  }

private:
  enum DirtyFlag : uint8_t
  {
    UploadDirty = 1u << 0u,
    ProjectionDirty = 1u << 1u,
    ViewProjectionDirty = 1u << 2u,
    AllDirty = UploadDirty | ProjectionDirty | ViewProjectionDirty,
  };

  float m_fieldOfView = DefaultFov;
  uint8_t m_dirty = AllDirty;
  CameraMatrices m_matrices;
  CameraMatricesBuffer m_matricesBuffer;
};
} // namespace render::scene
