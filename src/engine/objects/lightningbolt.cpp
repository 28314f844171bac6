#include "lightningbolt.h"

#include "util/helpers.h"

#include <cmath>
#include <glm/geometric.hpp>

namespace engine::objects
{
namespace
{
glm::vec3 randomDirectionOff(const glm::vec3& u)
{
  while(true)
  {
    const float x = util::rand15s();
    const float y = util::rand15s();
    const float z = util::rand15s();
    const auto q = glm::normalize(glm::vec3{x, y, z});
    const auto dot = glm::dot(u, q);
    if(std::abs(dot) <= 0.999f)
      return glm::normalize(q - u * dot);
  }
}
} // namespace

Bolt createBolt(const glm::vec3& start, const glm::vec3& end)
{
  Bolt bolt{};
  constexpr std::size_t Last = bolt.size() - 1;
  bolt[0] = start;
  bolt[Last] = end;
  // a bolt without length has no direction to be displaced off
  if(start == end)
  {
    bolt.fill(start);
    return bolt;
  }
  float displacement = 0.3f * glm::distance(start, end);
  // Pass k fills the midpoints of the segments of 2^k points in order, in place.
  for(std::size_t half = Last / 2; half >= 1; half /= 2)
  {
    for(std::size_t i = 0; i < Last; i += 2 * half)
    {
      const auto& a = bolt[i];
      const auto& b = bolt[i + 2 * half];
      const auto u = glm::normalize(b - a);
      bolt[i + half] = (a + b) * 0.5f + randomDirectionOff(u) * displacement;
    }
    displacement *= 0.5f;
  }
  return bolt;
}
} // namespace engine::objects
