// What materials read of the render camera: its "Camera" uniform buffer.
#pragma once

#include "zemgl/gl/program.h"

namespace render::material
{
// Implemented by the scene's camera.
class CameraProvider
{
public:
  virtual ~CameraProvider() = default;

  // Binds the camera's matrices buffer, brought up to date first, to block.
  virtual void bindMatricesBuffer(const gl::UniformBlock& block) = 0;
};
} // namespace render::material
