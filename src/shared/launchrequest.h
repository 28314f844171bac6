// What the launcher hands to the program entry: the launch request of "Launch", or the failure that keeps it from
// starting at all. It lives beneath both.
#pragma once

#include <stdexcept>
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

// The launcher could not start (its engine data folder is missing); the player has been told. The program ends with
// ExitCode and logs the text.
class LauncherUnavailable : public std::runtime_error
{
public:
  static constexpr int ExitCode = 1;

  using std::runtime_error::runtime_error;
};
} // namespace launcher
