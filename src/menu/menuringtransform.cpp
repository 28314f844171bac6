/*
 * Builds the menu camera's view matrix from the shared ring transform.
 */
#include "menuringtransform.h"

#include "core/angle.h"

#include <glm/gtc/matrix_transform.hpp>

namespace menu
{
glm::mat4 MenuRingTransform::getView() const
{
  const auto x = cameraPos.x.get<float>();
  const auto y = cameraPos.y.get<float>();
  const auto z = cameraPos.z.get<float>();
  // y and z are negated so the camera looks level at the ring's front point.
  const auto lookAt = glm::lookAt(glm::vec3{x, -y, -z}, glm::vec3{0.0f, -y, -radius.get<float>()}, glm::vec3{0, 1, 0});
  return glm::rotate(lookAt, -core::toRad(cameraRotX), glm::vec3{1, 0, 0});
}
} // namespace menu
