/*
 * Forwards customize to the script subclass's override, when it has one.
 */
#include "pyobjectinfo.h"

#include "engine/objects/object.h"
#include "pyobjecttypes.h"

#include <pybind11/pybind11.h>

namespace engine::script
{
void PyObjectInfo::customize(std::shared_ptr<objects::Object> object)
{
  // The lookup and the call both touch script objects, so both need the lock.
  const pybind11::gil_scoped_acquire gil;
  if(const auto override = pybind11::get_override(static_cast<const ObjectInfo*>(this), "customize"))
    override(std::move(object));
}
} // namespace engine::script
