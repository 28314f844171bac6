// The built-in modern and classic input mapping sets (the set record, NamedInputMappingConfig, lives with the
// input handler that merges the sets).
#pragma once

#include "hid/inputmappingconfig.h"

#include <vector>

namespace engine
{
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
