// The object info of script subclasses of ObjectInfo, whose customize calls the script's override.
#pragma once

#include "objectinfo.h"

namespace engine::script
{
// The script module constructs this variant for instances of script
// subclasses of ObjectInfo and the plain ObjectInfo otherwise. The override
// is found only while the script object is alive; the game flow keeps the
// engine object, not the script object.
class PyObjectInfo final : public ObjectInfo
{
public:
  // Takes the interpreter lock, looks up "customize" on the script object and
  // calls it with the object as its most specific script class, discarding
  // the result. Without an override nothing happens. An exception of the
  // override is thrown as pybind11::error_already_set.
  void customize(std::shared_ptr<objects::Object> object) override;
};
} // namespace engine::script
