// Crash reporting of the program: installed first thing by the program entry
// and in force for the whole process.
//
// On a crash the log gets "Quelt engine has crashed", the crash reason and
// stack trace and "Writing crashdump"; the dump goes to user-data folder /
// "crashdumps" / "queltengine-3.0.0.0_<start time>.dmp"; the log file is
// rotated so that it is complete on disk; the process ends with exit code 3.
#pragma once

#include <string_view>

// The id that names the dump files: the program's name and its version.
inline constexpr std::string_view CrashApplicationId = "queltengine-" QE_VERSION;

// Installs crash reporting into user-data folder / "crashdumps" (created when
// missing). The hooks are installed once per process; a later call only sets
// the two callbacks again. Returns false, installing nothing, when there is no
// user-data folder. File-system errors propagate as
// std::filesystem::filesystem_error.
[[nodiscard]] bool initCrashReporting();

// The crash callback: logs the report, completes the dump and rotates the log.
void writeCrashReport();
