/*
 * Keeps the camera's matrices and screen data in one block that is mirrored to a uniform buffer.
 * Setters only set bits in m_dirty. The two matrix getters rebuild on read and then mark an
 * upload. getMatricesBuffer finishes any pending rebuild before uploading, so the buffer never
 * carries stale derived matrices.
 */
#include "camera.h"

#include <cmath>
#include <gsl/gsl-lite.hpp>

namespace render::scene
{
Camera::Camera(const glm::vec2& screenSize, float nearPlane, float farPlane)
    : m_matricesBuffer{"camera-matrices-ubo", gl::api::BufferUsage::DynamicDraw, m_matrices}
{
  // A zero height would make the aspect ratio infinite and the projection meaningless.
  gsl_Expects(screenSize.y != 0.0f);
  m_matrices.aspectRatio = screenSize.x / screenSize.y;
  m_matrices.screenSize = glm::vec4{screenSize.x, screenSize.y, 0.0f, 0.0f};
  m_matrices.nearPlane = nearPlane;
  m_matrices.farPlane = farPlane;
  // The initial upload; the view and projection still hold whatever m_matrices started with, until
  // a getter rebuilds them.
  m_matricesBuffer.setSubData(m_matrices);
}

const glm::mat4& Camera::getProjectionMatrix()
{
  if((m_dirty & ProjectionDirty) != 0)
  {
    // std::tan takes radians, so m_fieldOfView is the full field of view in radians. Example: π/2
    // with aspect 2 gives t = 1, p[0][0] = 0.5 and p[1][1] = 1.
    const float t = std::tan(m_fieldOfView / 2.0f);
    const float a = m_matrices.aspectRatio;
    const float n = m_matrices.nearPlane;
    const float f = m_matrices.farPlane;
    glm::mat4 p{0.0f};
    p[0][0] = 1.0f / (a * t);
    p[1][1] = 1.0f / t;
    p[2][2] = -(f + n) / (f - n);
    p[2][3] = -1.0f;
    p[3][2] = -(2.0f * f * n) / (f - n);
    m_matrices.projection = p;
    m_dirty = static_cast<uint8_t>((m_dirty & ~ProjectionDirty) | UploadDirty);
  }
  return m_matrices.projection;
}

const glm::mat4& Camera::getViewProjectionMatrix()
{
  if((m_dirty & ViewProjectionDirty) != 0)
  {
    // The projection is read through its getter, so a stale projection is rebuilt before it is
    // multiplied in.
    m_matrices.viewProjection = getProjectionMatrix() * m_matrices.view;
    m_dirty = static_cast<uint8_t>((m_dirty & ~ViewProjectionDirty) | UploadDirty);
  }
  return m_matrices.viewProjection;
}

const CameraMatricesBuffer& Camera::getMatricesBuffer()
{
  if(m_dirty != 0)
  {
    // Both calls are needed: the view-projection alone would miss a projection change flagged only
    // by ProjectionDirty.
    static_cast<void>(getProjectionMatrix());
    static_cast<void>(getViewProjectionMatrix());
  }
  if((m_dirty & UploadDirty) != 0)
  {
    m_matricesBuffer.setSubData(m_matrices);
    m_dirty = static_cast<uint8_t>(m_dirty & ~UploadDirty);
  }
  return m_matricesBuffer;
}

void Camera::setViewMatrix(const glm::mat4& view)
{
  m_matrices.view = view;
  // A new view leaves the projection valid.
  m_dirty |= UploadDirty | ViewProjectionDirty;
}

void Camera::setFieldOfView(float fieldOfView)
{
  m_fieldOfView = fieldOfView;
  m_dirty = AllDirty;
}

void Camera::setScreenSize(const glm::vec2& size)
{
  // An unchanged size returns early, so no rebuild or upload is forced.
  if(size.x == m_matrices.screenSize.x && size.y == m_matrices.screenSize.y)
    return;
  gsl_Expects(size.y != 0.0f);
  m_matrices.aspectRatio = size.x / size.y;
  m_matrices.screenSize = glm::vec4{size.x, size.y, 0.0f, 0.0f};
  m_dirty = AllDirty;
}
void Camera::bindMatricesBuffer(const gl::UniformBlock& block)
{
  block.bind(getMatricesBuffer());
}
} // namespace render::scene
