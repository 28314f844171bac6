// The record format of every log sink.
#pragma once

#include <boost/log/expressions/formatter.hpp>

namespace core
{
// The record format of every sink: "[%TimeStamp% %Severity% %ThreadID%] %Message%".
inline constexpr const char* LogFormat = "[%TimeStamp% %Severity% %ThreadID%] %Message%";

// The formatter for LogFormat; adds the common attributes it names.
[[nodiscard]] boost::log::formatter makeLogFormatter();
} // namespace core
