// The detail lines under a box's heading in the launcher's language. The program writes them in English wherever
// they are found (the settings files, the engine run, the program's start), and a run may have had a language of its
// own; the launcher turns each line into its own language when it shows it, so that lines kept on disk by an earlier
// run ("untold-notices.yaml") read the same way.
#pragma once

#include <QString>
#include <exception>
#include <string>

namespace launcher
{
// The translation context of the detail lines.
inline constexpr const char* DetailsContext = "launcher::details";

// Each line of details (as the program wrote it, UTF-8) in the launcher's language. A line of known words is
// translated with the file names, keys, values and system error texts in it as they are; a line of unknown words is
// shown as it is.
[[nodiscard]] QString translateDetails(const std::string& details);

// One line, as above.
[[nodiscard]] QString translateDetailLine(const QString& line);

// What failed, for a box: a file-system failure in the player's words (core::describeFileSystemError), anything else
// as it tells itself, each line escaped as core::printableLines shows it (a name never breaks its line) and in the
// launcher's language as above.
[[nodiscard]] QString describeFailure(const std::exception& failure);
} // namespace launcher
