#include "angle.h"

#include "memaccess.h"

#include <glm/gtx/euler_angles.hpp>

namespace core
{
glm::mat4 QXRotation::toMatrix() const
{
  return glm::yawPitchRoll(-toRad(y), toRad(x), -toRad(z));
}

glm::mat4 QXRotationXY::toMatrix() const
{
  return glm::yawPitchRoll(-toRad(y), toRad(x), 0.0f);
}

QXRotationXY getVectorAngles(Length dx, Length dy, Length dz) noexcept
{
  const auto yaw = angleFromRad(std::atan2(dx.get<float>(), dz.get<float>()));
  // The horizontal length squared in 64 bits: exact for every pair of
  // 32-bit components, so far targets do not wrap.
  const auto sq = [](Length v)
  {
    const auto i = v.get<int64_t>();
    return i * i;
  };
  const auto h = static_cast<int64_t>(std::sqrt(static_cast<double>(sq(dx) + sq(dz))));
  const auto p = angleFromRad(std::atan2(dy.get<float>(), static_cast<float>(h)));
  return QXRotationXY{-p, yaw};
}

glm::mat4 fromPackedAngles(const uint8_t* data)
{
  const auto v = readLE<uint32_t>(data);
  return QXRotation{unpackAngle(v, 2), unpackAngle(v, 1), unpackAngle(v, 0)}.toMatrix();
}
} // namespace core
