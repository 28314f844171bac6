// Items whose playing needs the engine shell, the world and the presenter, which this build does not have yet.
#pragma once

namespace engine::script
{
// Logs at severity error and throws std::logic_error "<item> items cannot be played yet".
[[noreturn]] void throwNotPlayable(const char* item);
} // namespace engine::script
