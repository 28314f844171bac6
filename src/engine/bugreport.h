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

// What becomes of a bug report, once all of it is written or a part of it failed: none when all of it was written;
// else what the player is told, saying what was not written and why.
using BugReportDone = std::function<void(const std::optional<std::string>& failure)>;

// A folder "bugreports"/<date-time> in the user-data folder with copies of the log files ("queltengine.*.log"),
// whatever saveWorld writes to the path "save.yaml" in it, and "screenshot.png", the picture of the frame being
// drawn, written at the presenter's next swap. done is called once: at once when the folder, a log copy or the
// savegame fails (no picture is taken then, and the folders and files the report made are removed), else after the
// picture's write. A failure names the file or folder and the reason, or, for a fault of the program, the file it was
// writing (logged with where it was thrown); the game goes on either way.
void makeBugReport(const std::filesystem::path& userDataPath, Presenter& presenter,
  const std::function<void(const std::filesystem::path& savegame)>& saveWorld, BugReportDone done);

// The picture as "screenshots"/<date-time>.png in the user-data folder, written through a core::TemporaryFile and
// never in place of an entry that is there. Empty when written; else what the player is told, naming the folder or
// file and the reason (also logged); the game goes on either way.
[[nodiscard]] std::optional<std::string> saveScreenshot(
  gl::CImgWrapper& picture, const std::filesystem::path& userDataPath);
} // namespace engine
