#include "menuring.h"

#include "angles.h"

#include <cmath>
#include <gsl/gsl-lite.hpp>

namespace menu
{
core::Angle MenuRing::getAnglePerItem() const
{
  gsl_Expects(!list.empty());
  // single precision as the game computes it; the full and the half turn of one and two objects only fit
  // once wrapped, so the rounding is done in 64 bits
  const float angle = 360.0f / static_cast<float>(list.size()) / 360.0f * 65536.0f * 65536.0f;
  return wrapAngle(std::llround(angle));
}

core::Angle MenuRing::getCurrentObjectAngle() const
{
  return wrapAngle(static_cast<std::int64_t>(currentObject) * getAnglePerItem().get());
}
} // namespace menu
