/*
 * Stores and returns a mesh's material per render mode, checking each mode's index against
 * RenderModeCount before any array access.
 */
#include "materialgroup.h"

#include "material.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace render::material
{
namespace
{
std::size_t indexOf(RenderMode mode)
{
  const auto index = static_cast<std::size_t>(mode);
  if(index >= RenderModeCount)
    BOOST_THROW_EXCEPTION(std::domain_error{"Invalid render mode"});
  return index;
}
} // namespace

const std::shared_ptr<Material>& MaterialGroup::get(RenderMode mode) const
{
  // Returns a reference to the slot itself, which stays empty for a mode never set.
  return m_materials[indexOf(mode)];
}

void MaterialGroup::set(RenderMode mode, const std::shared_ptr<Material>& material)
{
  m_materials[indexOf(mode)] = material;
}
} // namespace render::material
