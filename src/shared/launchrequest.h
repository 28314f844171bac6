// What the launcher hands to the program entry when the player presses "Launch"; it lives beneath both.
#pragma once

#include <string>

namespace launcher
{
struct LaunchRequest
{
  bool borderlessFullscreen = false;
  std::string gameflowId;
  // Empty: the engine detects the user's locale.
  std::string language;
};
} // namespace launcher
