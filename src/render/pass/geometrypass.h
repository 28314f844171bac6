// The G-buffer the world is drawn into: colour, camera-space normal and position, reflectivity and depth.
#pragma once

#include "passtexture.h"
#include "zemgl/gl/framebuffer.h"
#include "zemgl/gl/pixel.h"

#include <functional>
#include <glm/vec2.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>

namespace render::pass
{
// Five textures of the render size on one framebuffer "geometry-fb": draw buffer 0 colour (blended), 1 the
// normal, 2 the position, 3 the reflectivity; depth. The later passes sample them through the handles.
// Beside them the ghost layer: the ghosts alone once more, premultiplied and over one another, on "ghost-layer-fb"
// with the same depth (tested, not written), so that what is drawn after the composition (the rooms' dust) can
// lie behind a ghost and show through it.
class GeometryPass final
{
public:
  using DepthTexture = gl::TextureDepth<float>;
  using DepthHandle = gl::TextureHandle<DepthTexture>;
  using ColorHandle = TextureHandle<gl::SRGBA8>;
  using PositionHandle = TextureHandle<gl::RGB32F>;
  using NormalHandle = TextureHandle<gl::RGB16F>;

  explicit GeometryPass(const glm::ivec2& viewport);

  // Binds "geometry-fb", makes the defaults merged with its state the wanted state, applies it and runs
  // the callback. The framebuffer stays bound afterwards.
  void bind(const std::function<void()>& doRender);
  // Clears the five textures for a new frame; farPlane is the camera's far-plane distance, where pixels
  // without geometry lie.
  void clear(float farPlane);
  // Binds "ghost-layer-fb", makes the defaults merged with its state the wanted state, applies it and runs the
  // callback, which draws every ghost back to front; then unbinds. The layer is cleared with the next clear.
  void bindGhostLayer(const std::function<void()>& doRender);

  [[nodiscard]] const auto& getDepthBuffer() const noexcept
  {
    return m_depthBuffer;
  }
  [[nodiscard]] const auto& getDepthBufferHandle() const noexcept
  {
    return m_depthBufferHandle;
  }
  [[nodiscard]] const auto& getColorBuffer() const noexcept
  {
    return m_colorBufferHandle;
  }
  [[nodiscard]] const auto& getReflectiveBuffer() const noexcept
  {
    return m_reflectiveBufferHandle;
  }
  [[nodiscard]] const auto& getPositionBuffer() const noexcept
  {
    return m_positionBufferHandle;
  }
  [[nodiscard]] const auto& getNormalBuffer() const noexcept
  {
    return m_normalBufferHandle;
  }
  // Premultiplied colour and coverage of the ghosts; transparent black where none was drawn this frame.
  [[nodiscard]] const auto& getGhostLayer() const noexcept
  {
    return m_ghostLayerHandle;
  }
  [[nodiscard]] const auto& getFramebuffer() const noexcept
  {
    return m_fb;
  }

private:
  gsl_lite::not_null<std::shared_ptr<DepthTexture>> m_depthBuffer;
  gsl_lite::not_null<std::shared_ptr<DepthHandle>> m_depthBufferHandle;
  gsl_lite::not_null<std::shared_ptr<ColorHandle>> m_colorBufferHandle;
  gsl_lite::not_null<std::shared_ptr<ColorHandle>> m_reflectiveBufferHandle;
  gsl_lite::not_null<std::shared_ptr<PositionHandle>> m_positionBufferHandle;
  gsl_lite::not_null<std::shared_ptr<NormalHandle>> m_normalBufferHandle;
  gsl_lite::not_null<std::shared_ptr<gl::Framebuffer>> m_fb;
  gsl_lite::not_null<std::shared_ptr<ColorHandle>> m_ghostLayerHandle;
  gsl_lite::not_null<std::shared_ptr<gl::Framebuffer>> m_ghostLayerFb;
  // whether the ghost layer holds anything since its last clear: a frame without ghosts clears nothing
  bool m_ghostLayerDrawn = false;
};
} // namespace render::pass
