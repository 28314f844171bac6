#include "angles.h"

#include <boost/throw_exception.hpp>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace engine::script
{
core::Angle angleFromDegrees(float degrees)
{
  if(!std::isfinite(degrees))
    BOOST_THROW_EXCEPTION(std::invalid_argument{"angle is not finite"});

  // Whole turns drop out first (exactly), so that the scaled value stays far
  // inside 64 bits; scaling by 2^32 is exact in single precision.
  const float turns = std::fmod(degrees / 360.0f, 1.0f);
  const float units = turns * 65536.0f * 65536.0f;
  const auto rounded = std::llround(units);
  return core::Angle{static_cast<int32_t>(static_cast<uint32_t>(rounded))};
}
} // namespace engine::script
