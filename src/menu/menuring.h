// One ring of the ring menu: a titled circle of objects with the one in front.
#pragma once

#include "core/units.h"
#include "menuobject.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace menu
{
struct MenuRing
{
  enum class Type : std::uint8_t
  {
    Inventory = 0,
    Options = 1,
    Items = 2
  };

  std::string name;
  Type type = Type::Inventory;
  std::vector<MenuObject> list;
  std::size_t currentObject = 0;

  // The angle between neighbours, one turn divided by the object count, rounded and wrapped (one object: 0).
  // The ring must not be empty.
  [[nodiscard]] core::Angle getAnglePerItem() const;
  [[nodiscard]] core::Angle getCurrentObjectAngle() const;
  [[nodiscard]] MenuObject& getCurrentObject()
  {
    return list.at(currentObject);
  }
};
} // namespace menu
