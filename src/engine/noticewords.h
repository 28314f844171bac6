// The words of the messages shown over the game when something was not kept (a refused save, a screenshot), in the
// player's language.
#pragma once

#include <string>
#include <string_view>

namespace engine
{
// message, as the program writes it in English for the log and the launcher, in the language of the run: each of its
// known phrasings is translated, the reasons within it in turn; quoted names, numbers and the system's own error
// texts stay as they are. A message of no known phrasing is returned unchanged.
[[nodiscard]] std::string translateNotice(std::string_view message);
} // namespace engine
