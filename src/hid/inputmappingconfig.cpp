/*
 * Builds the log description of an input by visiting its variant: each alternative gets a kind
 * word and its enum name from EnumUtil, and an axis adds its direction name.
 */
#include "hid/inputmappingconfig.h"

namespace hid
{
namespace
{
struct InputDescriber
{
  std::string operator()(const NamedEnum<GlfwKey>& key) const
  {
    return "key " + EnumUtil<GlfwKey>::nameOf(key.get());
  }
  std::string operator()(const NamedEnum<GlfwGamepadButton>& button) const
  {
    return "button " + EnumUtil<GlfwGamepadButton>::nameOf(button.get());
  }
  std::string operator()(const AxisInput& axis) const
  {
    return "axis " + EnumUtil<GlfwAxis>::nameOf(axis.first.get()) + " " +
           EnumUtil<GlfwAxisDir>::nameOf(axis.second.get());
  }
};
} // namespace

std::string toString(const Input& input)
{
  return std::visit(InputDescriber{}, input);
}
} // namespace hid
