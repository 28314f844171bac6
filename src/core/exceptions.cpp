/*
 * Reads back the function, file and line that BOOST_THROW_EXCEPTION attached to an exception, and
 * appends them to what() for log records.
 */
#include "exceptions.h"

namespace core
{
std::optional<ThrowSite> throwSite(const std::exception& e)
{
  // Only exceptions that also derive from boost::exception can carry a site.
  const auto* be = dynamic_cast<const boost::exception*>(&e);
  if(be == nullptr)
    return std::nullopt;
  const auto* function = boost::get_error_info<boost::throw_function>(*be);
  const auto* file = boost::get_error_info<boost::throw_file>(*be);
  const auto* line = boost::get_error_info<boost::throw_line>(*be);
  if(function == nullptr && file == nullptr && line == nullptr)
    return std::nullopt;
  return ThrowSite{function != nullptr ? *function : "", file != nullptr ? *file : "", line != nullptr ? *line : 0};
}

std::string describe(const std::exception& e)
{
  std::string result = e.what();
  if(const auto site = throwSite(e))
    result += " (thrown in " + site->function + " at " + site->file + ":" + std::to_string(site->line) + ")";
  return result;
}
} // namespace core
