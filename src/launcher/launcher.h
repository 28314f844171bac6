// The launcher's entry point: the Qt application and the launcher window of one pass.
#pragma once

#include "shared/launchrequest.h"

#include <optional>

namespace launcher
{
// Shows the launcher window until it closes and returns what the player chose: the launch request of "Launch", or
// nothing when the window was closed (or the first-run question declined). Each call brings up its own Qt
// application (argc by reference, as Qt requires; both must outlive the call) with the launcher's translations for
// the system's locale. The engine data folder must exist (contract check "engineDataDir.has_value()"; the player is
// told first). Main thread only.
[[nodiscard]] std::optional<LaunchRequest> showLauncher(int& argc, char** argv);

// The organisation and application names that decide where Qt keeps the launcher's settings. Set by showLauncher;
// anything else that opens the launcher's settings sets them the same way.
void setApplicationIdentity();
} // namespace launcher
