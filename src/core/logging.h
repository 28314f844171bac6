// The global severity logger.
//
// Log with BOOST_LOG_TRIVIAL(severity) << ...; severities are trace, debug,
// info, warning, error and fatal. Sinks are attached by the program entry;
// records without a sink go to Boost.Log's default console output. The record
// format that sinks use is in core/logformat.h, apart from this header because
// Boost.Log's formatter expressions cost every includer seconds of parsing.
#pragma once

#include <boost/log/trivial.hpp>

namespace core
{
// Adds the line id, time stamp, process id and thread id to every record.
// Safe to call more than once.
void addCommonLogAttributes();
} // namespace core
