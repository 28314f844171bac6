// The game flow's cheat dictionary: the script's own dictionary object, read on every query.
#pragma once

#include "gameflow.h"

#include <pybind11/pytypes.h>

namespace engine::script
{
class Gameflow::Cheats final
{
public:
  explicit Cheats(pybind11::dict dict) : m_dict{std::move(dict)}
  {
  }

  // The entry converted to bool (None is false); false when absent. An entry
  // without a truth value throws pybind11::cast_error.
  [[nodiscard]] bool isSet(const char* key) const;

private:
  pybind11::dict m_dict;
};
} // namespace engine::script
