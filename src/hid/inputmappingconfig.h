// Physical inputs and the maps that bind them to actions.
#pragma once

#include "hid/actions.h"
#include "hid/glfw_axes.h"
#include "hid/glfw_gamepad_buttons.h"
#include "hid/glfw_keys.h"
#include "serialization/map.h"
#include "serialization/named_enum.h"
#include "serialization/pair.h"
#include "serialization/serialization.h"
#include "serialization/string.h"
#include "serialization/variant.h"

#include <map>
#include <string>
#include <utility>
#include <variant>

namespace hid
{
// An input enum (or Action) as it is held in mappings: stored by its name, tagged with the enum's name.
template <typename E> using NamedEnum = serialization::NamedEnum<E, EnumUtil<E>>;

// A gamepad axis moved past its threshold in one direction.
using AxisInput = std::pair<NamedEnum<GlfwAxis>, NamedEnum<GlfwAxisDir>>;

// One physical input: a keyboard key, a gamepad button or a gamepad axis direction. Every part is stored by name, and
// its tag tells the alternatives apart when read (the key A and the button A are different inputs). Inputs order keys
// before buttons before axes, then by code (an axis by axis, then direction); this is the order in which maps of
// inputs are written.
using Input = std::variant<NamedEnum<GlfwKey>, NamedEnum<GlfwGamepadButton>, AxisInput>;

// Which action each input triggers; an input occurs at most once, an action may have several inputs.
using InputMappingConfig = std::map<Input, NamedEnum<Action>>;

[[nodiscard]] inline Input makeInput(GlfwKey key)
{
  return NamedEnum<GlfwKey>{key};
}
[[nodiscard]] inline Input makeInput(GlfwGamepadButton button)
{
  return NamedEnum<GlfwGamepadButton>{button};
}
[[nodiscard]] inline Input makeInput(GlfwAxis axis, GlfwAxisDir direction)
{
  return AxisInput{axis, direction};
}

// The input for log records, e.g. "key W", "button DPadUp", "axis LeftTrigger Positive"; a value without a name shows
// its number.
[[nodiscard]] std::string toString(const Input& input);
} // namespace hid

// The set record keeps the name the engine's configuration gives it; the input handler merges the sets.
namespace engine
{
using InputMappingConfig = hid::InputMappingConfig;

// One set of input mappings, typically all keys or all gamepad inputs. Several sets are active at once; their game
// maps are merged into one map and their menu maps into another, so an input may be bound in at most one set's game
// map and one set's menu map (see removeSharedInputs). The same input may mean one action in the game and another in
// the menus.
struct NamedInputMappingConfig
{
  std::string name;           // shown to the player; the default sets carry translated names
  std::string controllerType; // the controller button icon layout that shows this set's gamepad inputs
  InputMappingConfig gameMappings;
  InputMappingConfig menuMappings;

  [[nodiscard]] bool operator==(const NamedInputMappingConfig&) const = default;

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("name", name, "controllerType", controllerType, "gameMappings", gameMappings, "menuMappings", menuMappings);
  }

  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser.ensureIsMap();
    ser("name", name, "controllerType", controllerType, "gameMappings", gameMappings, "menuMappings", menuMappings);
  }
};
} // namespace engine
