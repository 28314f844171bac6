// The global severity logger and its record format.
//
// Log with BOOST_LOG_TRIVIAL(severity) << ...; severities are trace, debug,
// info, warning, error and fatal. Sinks are attached by the program entry;
// records without a sink go to Boost.Log's default console output.
#pragma once

#include <boost/log/expressions/formatter.hpp>
#include <boost/log/trivial.hpp>

namespace core
{
// The record format of every sink: "[%TimeStamp% %Severity% %ThreadID%] %Message%".
inline constexpr const char* LogFormat = "[%TimeStamp% %Severity% %ThreadID%] %Message%";

// Adds the line id, time stamp, process id and thread id to every record.
// Safe to call more than once.
void addCommonLogAttributes();

// The formatter for LogFormat.
[[nodiscard]] boost::log::formatter makeLogFormatter();
} // namespace core
