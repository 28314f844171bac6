// The weekly check for another released version: when to ask, and what the releases reply says.
#pragma once

#include <QDate>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <optional>
#include <string>

namespace launcher
{
// The running version ("3.0.0.0") and its release tag ("v3.0.0.0").
[[nodiscard]] QString engineVersion();
[[nodiscard]] QString engineVersionTag();

// The releases listing of the program's repository (HTTPS).
[[nodiscard]] QUrl defaultReleasesUrl();
// The web page of a release: the repository's address, "/releases/tag/" and the tag. The tag is percent-encoded, so
// it cannot leave the page's path.
[[nodiscard]] QUrl releasePageUrl(const QString& tag);

// Where and when the window asks for releases; tests point it at a local stand-in and a fixed day.
struct UpdateCheckOptions
{
  QUrl releasesUrl = defaultReleasesUrl();
  // Today's date; empty: the system's.
  std::function<QDate()> today;
  // Replies larger than this are cut off and treated as failed downloads.
  qint64 maxReplyBytes = 4 * 1024 * 1024;
};

// Whether a check is due: nothing (or no readable date) is stored, or the stored day plus 7 days is before today.
// So a check on day D blocks the days up to and including D + 7.
[[nodiscard]] bool isUpdateCheckDue(const QVariant& lastCheck, const QDate& today);

// The tag of the first release in a releases reply (a JSON array, newest first) that is neither a prerelease nor a
// draft. Elements without the fields, or with fields of the wrong kind, are logged and skipped. A body that is not
// YAML/JSON, or not an array, is logged at severity error and gives nothing.
[[nodiscard]] std::optional<std::string> findReleaseTag(const std::string& body);
} // namespace launcher
