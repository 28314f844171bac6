// The bug-report and screenshot keys' writers: pictures of the window and bug-report folders in the user-data
// folder, named by the local date and time.
#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace gl
{
class CImgWrapper;
}

namespace engine
{
class Presenter;

// Local time as "YYYY-MM-DD hh-mm-ss".
[[nodiscard]] std::string toDateTimeString(std::time_t time);

// The path "<base><extension>", or, when that exists already, the first free "<base> (<n>)<extension>" from n = 2,
// so that two writes within one second keep both.
[[nodiscard]] std::filesystem::path firstFreePath(const std::filesystem::path& base, const std::string& extension);

// A folder "bugreports"/<date-time> in the user-data folder with copies of the log files ("queltengine.*.log") and
// whatever saveWorld writes to the path "save.yaml" in it, and "screenshot.png", the picture of the frame being drawn,
// written at the presenter's next swap. Empty when the folder, the logs and the savegame were written; else what the
// player is told, naming the folder or file and the reason (also logged); the game goes on either way.
[[nodiscard]] std::optional<std::string> makeBugReport(const std::filesystem::path& userDataPath, Presenter& presenter,
  const std::function<void(const std::filesystem::path& savegame)>& saveWorld);

// The picture as "screenshots"/<date-time>.png in the user-data folder. Empty when written; else what the player is
// told, naming the folder or file and the reason (also logged); the game goes on either way.
[[nodiscard]] std::optional<std::string> saveScreenshot(
  gl::CImgWrapper& picture, const std::filesystem::path& userDataPath);
} // namespace engine
