// How a game object reaches scripts: as the most specific script class among
// the bases of its dynamic type, so objects of engine classes the module does
// not register (derived ones included) still arrive as the class they are.
// Include before any conversion of an object to a script value.
#pragma once

#include "engine/objects/doppelganger.h"
#include "engine/objects/object.h"

#include <pybind11/pybind11.h>
#include <typeinfo>

namespace pybind11
{
template <> struct polymorphic_type_hook<engine::objects::Object>
{
  static const void* get(const engine::objects::Object* src, const std::type_info*& type)
  {
    if(src == nullptr)
    {
      type = nullptr;
      return src;
    }
    if(const auto* doppelganger = dynamic_cast<const engine::objects::Doppelganger*>(src))
    {
      type = &typeid(engine::objects::Doppelganger);
      return doppelganger;
    }
    type = &typeid(engine::objects::Object);
    return src;
  }
};
} // namespace pybind11
