// Translation of the texts shown to the player (text domain "queltengine").
//
// Until the translation set-up is in place these return the English text unchanged.
#pragma once

#include <string>

namespace core
{
// The translation of message in the current text domain, or message itself when there is none.
[[nodiscard]] inline std::string gettext(const char* message)
{
  return message;
}

// The translation of message under context, in the current text domain, or message itself when there is none.
// Contexts tell apart texts whose English is the same ("Left" as an action and as a menu direction).
[[nodiscard]] inline std::string pgettext(const char* context, const char* message)
{
  static_cast<void>(context);
  return message;
}
} // namespace core
