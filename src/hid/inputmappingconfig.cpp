#include "hid/inputmappingconfig.h"

namespace hid
{
namespace
{
template <typename E> std::string nameOf(E value)
{
  if(const char* name = EnumUtil<E>::toString(value))
    return name;
  return std::to_string(static_cast<std::underlying_type_t<E>>(value));
}

struct InputDescriber
{
  std::string operator()(const NamedEnum<GlfwKey>& key) const
  {
    return "key " + nameOf(key.get());
  }
  std::string operator()(const NamedEnum<GlfwGamepadButton>& button) const
  {
    return "button " + nameOf(button.get());
  }
  std::string operator()(const AxisInput& axis) const
  {
    return "axis " + nameOf(axis.first.get()) + " " + nameOf(axis.second.get());
  }
};
} // namespace

std::string toString(const Input& input)
{
  return std::visit(InputDescriber{}, input);
}
} // namespace hid
