/*
 * Supplies the version strings and release addresses used by the launcher's update check. It
 * decides from the stored date whether a check is due. It also picks the newest usable release tag
 * out of a releases reply. The reply is parsed as a YAML document, which also reads the JSON list,
 * and each element's flags are read through the serialization library with an empty context.
 */
#include "launcher/updatecheck.h"

#include "core/exceptions.h"
#include "core/logging.h"
#include "serialization/scalars.h"
#include "serialization/yamldocument.h"

namespace launcher
{
namespace
{
constexpr const char* ReleasesApiUrl = "https://api.github.com/repos/queltengine/queltengine/releases";
constexpr const char* ReleasePagesUrl = "https://github.com/queltengine/queltengine/releases/tag/";

// Reading a release's fields needs no context of its own.
struct ReleaseContext
{
};

// A field's value as a boolean, or nothing when the field is absent, null or not a boolean.
std::optional<bool> readBool(const serialization::ConstNodeRef& release, const char* key)
{
  const auto node = release.find_child(key);
  if(!node.valid())
    return std::nullopt;
  ReleaseContext context;
  // The deserializer needs a context pointer; the empty one lives only for this call.
  const serialization::Deserializer<ReleaseContext> ser{node, &context};
  if(ser.isNull())
    return std::nullopt;
  // A value of the wrong kind throws from deserialize, and it is turned into none just like a
  // missing field.
  try
  {
    bool value = false;
    deserialize(value, ser);
    return value;
  }
  catch(const serialization::Exception&)
  {
    return std::nullopt;
  }
}
} // namespace

QString engineVersion()
{
  return QStringLiteral(QE_VERSION);
}

QString engineVersionTag()
{
  return QStringLiteral("v") + engineVersion();
}

QUrl defaultReleasesUrl()
{
  return QUrl{QString::fromLatin1(ReleasesApiUrl)};
}

QUrl releasePageUrl(const QString& tag)
{
  // The tag is percent-encoded, so "v1/x" becomes "v1%2Fx" and stays one segment of the page's
  // path.
  return QUrl{QString::fromLatin1(ReleasePagesUrl) + QString::fromLatin1(QUrl::toPercentEncoding(tag))};
}

bool isUpdateCheckDue(const QVariant& lastCheck, const QDate& today)
{
  const QDate last = lastCheck.toDate();
  // With the last check on the 1st, addDays gives the 8th: on the 8th no check is due, on the 9th
  // one is. A variant holding no date gives an invalid date, so a check is due at once.
  return !last.isValid() || last.addDays(7) < today;
}

std::optional<std::string> findReleaseTag(const std::string& body)
{
  std::optional<serialization::YAMLDocument<true>> document;
  try
  {
    document.emplace(serialization::YAMLDocument<true>::fromText(body));
  }
  catch(const serialization::Exception& e)
  {
    BOOST_LOG_TRIVIAL(error) << "Failed to parse releases json: " << e.what();
    return std::nullopt;
  }

  const auto releases = document->root();
  if(!releases.is_seq())
  {
    BOOST_LOG_TRIVIAL(error) << "Failed to parse releases json: the reply is not a list of releases";
    return std::nullopt;
  }

  for(auto release = releases.first_child(); release.valid(); release = release.next_sibling())
  {
    // Fields are checked in this order, so an element without "prerelease" is skipped before its
    // draft flag or tag is looked at.
    const auto prerelease = readBool(release, "prerelease");
    if(!prerelease.has_value())
    {
      BOOST_LOG_TRIVIAL(warning) << "Could not get preview from release";
      continue;
    }
    if(*prerelease)
    {
      BOOST_LOG_TRIVIAL(info) << "Skipping preview release";
      continue;
    }

    const auto draft = readBool(release, "draft");
    if(!draft.has_value())
    {
      BOOST_LOG_TRIVIAL(warning) << "Could not get draft from release";
      continue;
    }
    if(*draft)
    {
      BOOST_LOG_TRIVIAL(info) << "Skipping draft release";
      continue;
    }

    const auto tag = release.find_child("tag_name");
    // A tag that is not a non-empty scalar makes the element skipped, and the search goes on with
    // the next one.
    if(!tag.is_val() || tag.val().empty())
    {
      BOOST_LOG_TRIVIAL(warning) << "Could not get tag_name from release";
      continue;
    }
    std::string tagName{tag.val()};
    BOOST_LOG_TRIVIAL(info) << "Found version: " << tagName;
    return tagName;
  }
  return std::nullopt;
}
} // namespace launcher
