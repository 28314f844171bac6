// Named input mapping sets and the built-in modern and classic defaults.
#pragma once

#include "hid/inputmappingconfig.h"
#include "serialization/serialization.h"
#include "serialization/string.h"

#include <string>
#include <vector>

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

// The modern defaults: a keyboard set (WASD movement) and a gamepad set, named by their translations in the language
// set up at the time of the call.
[[nodiscard]] std::vector<NamedInputMappingConfig> getDefaultModernInputMappings();

// The classic defaults: a keyboard set with the cursor keys and the original's key layout, and the same gamepad set as
// the modern defaults.
[[nodiscard]] std::vector<NamedInputMappingConfig> getDefaultClassicInputMappings();

// Makes the sets fit to be active together: an input that an earlier set already binds in its game map is dropped
// from every later set's game map, and likewise for the menu maps, each with a warning naming the set and the input.
void removeSharedInputs(std::vector<NamedInputMappingConfig>& sets);
} // namespace engine
