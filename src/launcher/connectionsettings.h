// The local check of the co-op connection fields behind the launcher's "Validate" button.
#pragma once

#include <QString>

namespace launcher
{
// The first problem found, in the order the fields are checked.
enum class ConnectionSettingsFinding
{
  Valid,
  // The server text is not exactly a host, ':' and a port (no user, path, query or fragment).
  InvalidAddress,
  MissingUsername,
  // More than the 255 bytes (UTF-8) the co-op login carries.
  UsernameTooLong,
  // Not 32 lower-case hexadecimal digits.
  InvalidAuthToken,
  InvalidSessionId,
};

// Checks the fields locally; nothing is sent to any server.
[[nodiscard]] ConnectionSettingsFinding checkConnectionSettings(
  const QString& server, const QString& username, const QString& authToken, const QString& sessionId);
} // namespace launcher
