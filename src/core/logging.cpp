/*
 * Registers Boost.Log's common attributes and a Severity formatter factory once per process, then
 * parses LogFormat into the formatter that every sink uses.
 */
#include "logging.h"
#include "logformat.h"

#include <boost/log/core.hpp>
#include <boost/log/utility/setup/common_attributes.hpp>
#include <boost/log/utility/setup/formatter_parser.hpp>

namespace core
{
void addCommonLogAttributes()
{
  // A static local's initializer runs only once, even under concurrent calls, so repeated calls
  // never add the attributes twice.
  static const bool added = []
  {
    boost::log::add_common_attributes();
    boost::log::register_simple_formatter_factory<boost::log::trivial::severity_level, char>("Severity");
    return true;
  }();
  (void)added;
}

boost::log::formatter makeLogFormatter()
{
  addCommonLogAttributes();
  return boost::log::parse_formatter(LogFormat);
}
} // namespace core
