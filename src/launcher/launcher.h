// The launcher's entry point: the Qt application and the launcher window of one pass.
#pragma once

#include "shared/launchrequest.h"

#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

namespace launcher
{
// Shows the launcher window until it closes and returns what the player chose: the launch request of "Launch", or
// nothing when the window was closed (or the first-run question declined), or when a termination request
// (core/terminationrequest.h) came, which closes the window and every dialog over it. Each call brings up its own Qt
// application (argc by reference, as Qt requires; both must outlive the call) with the launcher's translations for
// the system's locale; the language an engine run set in this process (core::setLocale) is undone first. userDataDirReady (may be empty) is called once the user-data folder exists, found or created
// by the first-run question, before the window shows. Without an engine data folder the player is told in a message
// box and LauncherUnavailable is thrown. Main thread only.
// lastFailure, when given, is the failure of the engine run just ended, or what the program goes on without: it is
// shown in a message box over the window (showLaunchFailure) as soon as the window shows.
[[nodiscard]] std::optional<LaunchRequest> showLauncher(int& argc, char** argv,
  const std::function<void()>& userDataDirReady = {}, const std::optional<LaunchFailure>& lastFailure = {});

// Tells the player in a modal message box why the game stopped (or what it went on without) and where the log files
// are, every line in the launcher's language (translateDetails).
void showLaunchFailure(QWidget* parent, const LaunchFailure& failure);

// Points Qt at the program's own plug-in folder, programFolder / "plugins", by setting QT_PLUGIN_PATH, but only when
// that folder exists; otherwise the environment is left as it is, so that no folder the program merely starts in can
// supply plug-ins. Returns whether it was set. Called before the Qt application is constructed.
bool usePluginFolderOf(const std::filesystem::path& programFolder);

// The organisation and application names that decide where Qt keeps the launcher's settings. Set by showLauncher;
// anything else that opens the launcher's settings sets them the same way.
void setApplicationIdentity();
} // namespace launcher
