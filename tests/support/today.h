// Today's date as the launcher writes it.
#pragma once

#include <ctime>
#include <string>

namespace testsupport
{
// Today in local time, "YYYY-MM-DD": the form of the launcher's last update check, so that a test's fresh home
// asks the releases service nothing.
[[nodiscard]] inline std::string today()
{
  const auto now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof(text), "%Y-%m-%d", &local);
  return text;
}
} // namespace testsupport
