// What the geometry materials read of the cascaded shadow maps while drawing.
#pragma once

#include "zemgl/gl/pixel.h"
#include "zemgl/gl/program.h"
#include "zemgl/gl/texture.h"
#include "zemgl/gl/texturehandle.h"

#include <array>
#include <cstddef>
#include <glm/mat4x4.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>

namespace render::material
{
// Implemented by the scene's cascaded shadow maps.
class CSMProvider
{
public:
  static constexpr std::size_t SplitCount = 4;
  using SquaredTextureHandle = gl::TextureHandle<gl::Texture2D<gl::RG16F>>;

  virtual ~CSMProvider() = default;

  // The active split's light view-projection.
  [[nodiscard]] virtual const glm::mat4& getActiveMatrix() const = 0;
  // Uploads the "CSM" buffer for a node of that model matrix and binds it to block.
  virtual void bindBuffer(const gl::UniformBlock& block, const glm::mat4& modelMatrix) = 0;
  // The blurred moments textures, split order.
  [[nodiscard]] virtual std::array<gsl_lite::not_null<std::shared_ptr<SquaredTextureHandle>>, SplitCount>
  getTextures() const = 0;
};
} // namespace render::material
