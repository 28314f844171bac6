#include "core/quoted.h"

#include <sstream>

namespace core
{
std::string quoted(const std::filesystem::path& path)
{
  std::ostringstream text;
  text << path;
  return text.str();
}
} // namespace core
