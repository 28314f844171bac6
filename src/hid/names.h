// Display texts of keys, gamepad buttons and actions, as the controls screen and on-screen hints show them.
#pragma once

#include "hid/actions.h"
#include "hid/glfw_gamepad_buttons.h"
#include "hid/glfw_keys.h"

#include <cstdint>
#include <string>

namespace hid
{
// The translated display text (UTF-8) of a key, e.g. "Ret" for Enter. Digits and function keys are not translated.
// Throws std::domain_error "key" for a value that is no GLFW key.
[[nodiscard]] std::string getName(GlfwKey key);

// A button's icon text, followed by its translated word for Back, Start, Guide and the thumb buttons.
// Throws std::domain_error "button" for a value that is no gamepad button.
[[nodiscard]] std::string getName(GlfwGamepadButton button);

// The translated display text of an action, e.g. "Draw Weapon" for Holster.
// Throws std::domain_error "action" for a value that is no action.
[[nodiscard]] std::string getName(Action action);

// The two bytes that draw one glyph of the game's bitmap font through the text markup: the escape byte 0x1F, then the
// glyph.
[[nodiscard]] std::string makeButtonIconText(std::uint8_t glyph);
} // namespace hid
