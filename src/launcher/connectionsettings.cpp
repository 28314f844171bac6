/*
 * Checks the co-op connection fields in a fixed order and returns the first one that fails; Valid
 * means all five checks passed.
 */
#include "launcher/connectionsettings.h"

#include "network/protocol.h"

#include <QRegularExpression>
#include <QUrl>

namespace launcher
{
namespace
{
bool isServerAddress(const QString& server)
{
  // The fixed scheme prefix makes QUrl parse "host:port" as an authority. The checks then reject
  // anything beyond a host and a port; port() is -1 when no port was given.
  const QUrl url{QStringLiteral("coop://") + server, QUrl::TolerantMode};
  return url.isValid() && !url.hasFragment() && !url.hasQuery() && url.path(QUrl::FullyDecoded).isEmpty() &&
         url.port() != -1 && url.scheme() == QLatin1String("coop") && url.userInfo().isEmpty();
}

bool isHexToken(const QString& text)
{
  // The anchored pattern must match the whole text, so only lower-case digits are accepted; it is
  // compiled once.
  static const QRegularExpression token{QRegularExpression::anchoredPattern(QStringLiteral("[a-f0-9]{32}"))};
  return token.match(text).hasMatch();
}
} // namespace

ConnectionSettingsFinding checkConnectionSettings(
  const QString& server, const QString& username, const QString& authToken, const QString& sessionId)
{
  if(!isServerAddress(server))
    return ConnectionSettingsFinding::InvalidAddress;
  if(username.isEmpty())
    return ConnectionSettingsFinding::MissingUsername;
  // This counts UTF-8 bytes, not characters; for example, 200 two-byte letters are 400 bytes and
  // fail.
  if(static_cast<std::size_t>(username.toUtf8().size()) > network::MaxStringSize)
    return ConnectionSettingsFinding::UsernameTooLong;
  if(!isHexToken(authToken))
    return ConnectionSettingsFinding::InvalidAuthToken;
  if(!isHexToken(sessionId))
    return ConnectionSettingsFinding::InvalidSessionId;
  return ConnectionSettingsFinding::Valid;
}
} // namespace launcher
