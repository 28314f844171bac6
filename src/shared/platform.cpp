#include "platform.h"

#include <cstdlib>

namespace shared
{
namespace
{
// An environment variable's text, or nullptr when it is unset or empty.
const char* environmentText(const char* name)
{
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}
} // namespace

std::optional<std::filesystem::path> localAppDataFolder()
{
  if(const char* appData = environmentText("LOCALAPPDATA"))
    return std::filesystem::path{appData};

  // A relative XDG_DATA_HOME is invalid and must be ignored.
  if(const char* dataHome = environmentText("XDG_DATA_HOME"); dataHome != nullptr)
  {
    std::filesystem::path path{dataHome};
    if(path.is_absolute())
      return path;
  }

  if(const char* home = environmentText("HOME"))
    return std::filesystem::path{home} / ".local" / "share";

  return std::nullopt;
}
} // namespace shared
