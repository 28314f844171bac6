// The screen-space materials that the blurs and the screen overlay draw with, as an interface so that
// they do not depend on how materials are made and cached.
#pragma once

#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <memory>

namespace render::material
{
class Material;

// Implemented by the material manager. Each getter returns one shared, cached material per argument tuple.
class EffectMaterialSource
{
public:
  virtual ~EffectMaterialSource() = default;

  // The flat textured quad: "u_input" drawn over the target; with the alpha multiplier it blends
  // premultiplied and scales by "u_alphaMultiplier"; invertY flips the picture vertically.
  [[nodiscard]] virtual gsl_lite::not_null<std::shared_ptr<Material>> getFlat(
    bool withAlphaMultiplier, bool invertY, bool withAspectRatio) = 0;
  // One direction (blurDir 1 or 2) of a separable blur of blurDim channels reading "u_input".
  [[nodiscard]] virtual gsl_lite::not_null<std::shared_ptr<Material>> getFastGaussBlur(
    uint8_t extent, uint8_t blurDir, uint8_t blurDim) = 0;
  [[nodiscard]] virtual gsl_lite::not_null<std::shared_ptr<Material>> getFastBoxBlur(
    uint8_t extent, uint8_t blurDir, uint8_t blurDim) = 0;
};
} // namespace render::material
