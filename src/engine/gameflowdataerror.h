// The error of a value the game flow's script gives that the engine cannot use.
#pragma once

#include <stdexcept>

namespace engine
{
// A value of the running game flow's script (an object info, say) that the engine cannot use. The fault is the
// script's, not that of the level file whose building met it: the text names the game flow and the value, and a world
// that meets it while it is built passes it on as it is.
class GameflowDataError : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};
} // namespace engine
