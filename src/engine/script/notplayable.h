// Items whose playing needs the level loop and the world, which this build does not have yet.
#pragma once

#include <stdexcept>

namespace engine::script
{
// What an item that cannot be played yet throws; the game-flow driver ends the run on it.
class NotPlayable : public std::logic_error
{
public:
  using std::logic_error::logic_error;
};

// Logs at severity error and throws NotPlayable "<item> items cannot be played yet".
[[noreturn]] void throwNotPlayable(const char* item);
} // namespace engine::script
