/*
 * Checks the launcher's weekly release check in two layers. Case tables drive the pure helpers
 * isUpdateCheckDue, findReleaseTag and releasePageUrl, and the URL constants. MainWindow is then
 * built against a ReleasesStandIn that answers HTTP requests with a fixed body and status and
 * records what it received. Window tests write the "launcher-updatecheck" date and
 * "launcher-updateversion" tag through LauncherEnvironment before constructing the window, because
 * the outcome of the due decision is visible right after construction. The reply arrives later
 * through the event loop, so tests poll with QTest::qWaitFor and compare LogCapture messages
 * exactly or by prefix.
 */
#include "launcher/updatecheck.h"
#include "launchertest.h"
#include "support/logcapture.h"

#include <QLabel>
#include <QTest>

using launcher::MainWindow;
using launchertest::LauncherEnvironment;
using launchertest::LauncherTest;
using launchertest::ReleasesStandIn;
using testsupport::LogCapture;
using testsupport::LogRecord;
namespace logging = boost::log::trivial;

namespace
{
// Upper bound in milliseconds for each qWaitFor; the waits return as soon as their condition
// holds, so this only matters when the reply or log line never comes.
constexpr int ReplyTimeoutMs = 10'000;

// A release object of the reply.
std::string release(const std::string& tag, bool prerelease = false, bool draft = false)
{
  // The tag is spliced in unescaped, so a caller wanting a quote inside it must write the JSON
  // escape itself, as HostileTagIsShownAsText does; the \n and \t in the body are JSON escapes
  // inside the raw string.
  return R"({"url": "https://example/1", "tag_name": ")" + tag + R"(", "prerelease": )" +
         (prerelease ? "true" : "false") + R"(, "draft": )" + (draft ? "true" : "false") +
         R"(, "body": "Fixes\n\t- more"})";
}

std::string list(const std::vector<std::string>& releases)
{
  std::string text = "[";
  for(const auto& r : releases)
    text += (text.size() > 1 ? ",\n" : "\n") + r;
  return text + "\n]";
}

// The log records at warning and above, and the info records of the release walk.
std::vector<LogRecord> walkRecords(const LogCapture& log)
{
  std::vector<LogRecord> records;
  for(const auto& record : log.records())
  {
    // Keeping only info lines that start with "Skipping" or "Found version" leaves other info
    // output, such as "Checking for updates...", out of the exact comparison.
    if(record.severity >= logging::warning || record.message.starts_with("Skipping") ||
       record.message.starts_with("Found version"))
      records.push_back(record);
  }
  return records;
}

QLabel* notice(const QWidget& window)
{
  // findChild returns null when no child has this object name; the tests dereference the result
  // directly, so the window must own such a label.
  return window.findChild<QLabel*>("lblUpdateNotification");
}
} // namespace

TEST(UpdateCheck, RunsWhenMoreThanAWeekHasPassed)
{
  const QDate day{2030, 1, 10};
  struct Case
  {
    QVariant stored;
    QDate today;
    bool due;
  };
  // A check is due only when the stored date lies more than 7 days back: day against day+7 is not
  // due, day against day+8 is. A missing value or one that is not a date makes it due, and a
  // stored date later than today does not. An ISO date string is read as a date, so the string for
  // the day before today is not due.
  const Case cases[] = {
    {{}, day, true},
    {day, day, false},
    {day, day.addDays(7), false},
    {day, day.addDays(8), true},
    {day, day.addDays(400), true},
    {day, day.addDays(-3), false},
    {QStringLiteral("not a date"), day, true},
    {QStringLiteral("2030-01-09"), day, false},
  };
  // The stored value and today's date label a failing case.
  for(const auto& [stored, today, due] : cases)
    EXPECT_EQ(launcher::isUpdateCheckDue(stored, today), due)
      << stored.toString().toStdString() << " / " << today.toString(Qt::ISODate).toStdString();
}

TEST(UpdateCheck, FirstRegularReleaseDecides)
{
  using W = logging::severity_level;
  struct Case
  {
    const char* name;
    std::string body;
    std::optional<std::string> tag;
    std::vector<LogRecord> records;
  };
  // findReleaseTag returns the tag of the first element that is neither a prerelease nor a draft,
  // whether that tag is newer, equal or older than the running version. "elements without fields"
  // shows the lookup order per element: prerelease, then draft, then tag_name. A missing or
  // mistyped field skips the element with one warning, and a non-object element fails at the first
  // lookup. Integers count as booleans, 1 as true and 0 as false. An empty body or a non-array
  // gives no tag and one error; an empty array gives no tag and no records.
  const Case cases[] = {
    {"newest regular release", list({release("v3.1.0.0"), release("v3.0.0.0")}), "v3.1.0.0",
      {{W::info, "Found version: v3.1.0.0"}}},
    {"running version", list({release("v3.0.0.0")}), "v3.0.0.0", {{W::info, "Found version: v3.0.0.0"}}},
    {"older version", list({release("v2.9.0.0")}), "v2.9.0.0", {{W::info, "Found version: v2.9.0.0"}}},
    {"prerelease and draft skipped",
      list({release("v4.0.0.0-rc1", true), release("v4.0.0.0", false, true), release("v3.2.0.0")}), "v3.2.0.0",
      {{W::info, "Skipping preview release"}, {W::info, "Skipping draft release"},
        {W::info, "Found version: v3.2.0.0"}}},
    {"elements without fields",
      list({R"({"tag_name": "a", "draft": false})", R"({"tag_name": "b", "prerelease": null, "draft": false})",
        R"({"tag_name": "c", "prerelease": "maybe", "draft": false})", R"({"tag_name": "d", "prerelease": false})",
        R"({"prerelease": false, "draft": false})", R"({"tag_name": {"x": 1}, "prerelease": false, "draft": false})",
        R"("just text")", release("v3.3.0.0")}),
      "v3.3.0.0",
      {{W::warning, "Could not get preview from release"}, {W::warning, "Could not get preview from release"},
        {W::warning, "Could not get preview from release"}, {W::warning, "Could not get draft from release"},
        {W::warning, "Could not get tag_name from release"}, {W::warning, "Could not get tag_name from release"},
        {W::warning, "Could not get preview from release"}, {W::info, "Found version: v3.3.0.0"}}},
    {"integers as booleans",
      list({R"({"tag_name": "x", "prerelease": 1, "draft": 0})", R"({"tag_name": "y", "prerelease": 0, "draft": 0})"}),
      "y", {{W::info, "Skipping preview release"}, {W::info, "Found version: y"}}},
    {"nothing qualifies", list({release("v9", true)}), std::nullopt, {{W::info, "Skipping preview release"}}},
    {"empty list", "[]", std::nullopt, {}},
    {"not a list", R"({"message": "API rate limit exceeded"})", std::nullopt,
      {{W::error, "Failed to parse releases json: the reply is not a list of releases"}}},
    {"empty body", "", std::nullopt,
      {{W::error, "Failed to parse releases json: the reply is not a list of releases"}}},
  };
  for(const auto& c : cases)
  {
    // A fresh LogCapture per case keeps records of earlier cases out of this case's comparison.
    LogCapture log;
    EXPECT_EQ(launcher::findReleaseTag(c.body), c.tag) << c.name;
    EXPECT_EQ(walkRecords(log), c.records) << c.name;
  }
}

TEST(UpdateCheck, MalformedRepliesAreLoggedNotThrown)
{
  // A truncated array, 5000 levels of nested arrays, and raw control and 0xFF bytes must each give
  // no tag and exactly one error with the parse-failure prefix, with no exception reaching the
  // caller.
  const std::string bodies[] = {
    "[{\"tag_name\": \"v1\", ",
    std::string(5000, '[') + std::string(5000, ']'),
    "\x01\x02\xff binary",
  };
  for(const auto& body : bodies)
  {
    LogCapture log;
    std::optional<std::string> tag;
    EXPECT_NO_THROW(tag = launcher::findReleaseTag(body));
    EXPECT_FALSE(tag.has_value());
    ASSERT_EQ(log.messages(logging::error).size(), 1u) << body.substr(0, 40);
    EXPECT_TRUE(log.messages(logging::error)[0].starts_with("Failed to parse releases json: "));
  }
}

TEST(UpdateCheck, ReleasePagesKeepTheTagInsideTheirPath)
{
  // The tag becomes the last path segment. The decoded path keeps "../.." literally rather than
  // resolving it, and hasQuery and hasFragment stay false, so "?" and "#" are encoded into the
  // path instead of starting a query or fragment; the host stays the same. engineVersionTag is the
  // running version that NewReleaseIsStoredAndShown expects in the notice.
  EXPECT_EQ(launcher::releasePageUrl("v3.0.0.0").toString(),
    "https://github.com/queltengine/queltengine/releases/tag/v3.0.0.0");
  const QUrl hostile = launcher::releasePageUrl("../../x?y#z\"<b>");
  EXPECT_EQ(hostile.host(), "github.com");
  EXPECT_EQ(hostile.path(QUrl::FullyDecoded), "/queltengine/queltengine/releases/tag/../../x?y#z\"<b>");
  EXPECT_FALSE(hostile.hasQuery());
  EXPECT_FALSE(hostile.hasFragment());
  EXPECT_EQ(launcher::defaultReleasesUrl().toString(), "https://api.github.com/repos/queltengine/queltengine/releases");
  EXPECT_EQ(launcher::engineVersionTag(), "v3.0.0.0");
}

// the window

class UpdateCheckWindowTest : public LauncherTest
{
protected:
  // Options that ask the stand-in, with the last check long ago.
  launcher::UpdateCheckOptions dueCheck(const ReleasesStandIn& server)
  {
    // Eight days back is due according to RunsWhenMoreThanAWeekHasPassed. The setting must be
    // written before the window is constructed, and callers may overwrite settings again after
    // this returns, as CheckWithinTheWeekSendsNothingAndKeepsTheStoredNotice does.
    LauncherEnvironment::setSetting("launcher-updatecheck", launchertest::fakeToday().addDays(-8));
    auto options = launchertest::offlineUpdateCheck();
    // offlineUpdateCheck supplies the other options; only the releases URL is pointed at the
    // server so its recorded requests can be inspected.
    options.releasesUrl = server.url();
    return options;
  }
};

TEST_F(UpdateCheckWindowTest, NewReleaseIsStoredAndShown)
{
  ReleasesStandIn server{QByteArray::fromStdString(list({release("v3.1.0.0")}))};
  LogCapture log;
  const MainWindow window{dueCheck(server)};
  // The check date is already today right after construction, before the test runs the event loop,
  // while the notice stays hidden until the reply is handled.
  EXPECT_EQ(LauncherEnvironment::setting("launcher-updatecheck").toDate(), launchertest::fakeToday());
  EXPECT_TRUE(notice(window)->isHidden());

  ASSERT_TRUE(QTest::qWaitFor([&] { return !notice(window)->isHidden(); }, ReplyTimeoutMs));
  EXPECT_EQ(LauncherEnvironment::setting("launcher-updateversion").toString(), "v3.1.0.0");
  EXPECT_EQ(notice(window)->text(),
    "New version available: <a href=\"https://github.com/queltengine/queltengine/releases/tag/v3.1.0.0\">v3.1.0.0</a> "
    "(you are running version <a href=\"https://github.com/queltengine/queltengine/releases/tag/v3.0.0.0\">"
    "v3.0.0.0</a>)");
  EXPECT_TRUE(log.contains("Checking for updates..."));

  // Exactly one request is sent. It is a GET of the releases path with the JSON media type in
  // Accept and an API version header, and it has no Authorization header.
  ASSERT_EQ(server.requests().size(), 1u);
  const QByteArray& request = server.requests().front();
  EXPECT_TRUE(request.startsWith("GET /repos/queltengine/queltengine/releases HTTP/1.1\r\n"));
  EXPECT_TRUE(request.contains("\r\nAccept: application/vnd.github+json\r\n"));
  EXPECT_TRUE(request.contains("\r\nX-GitHub-Api-Version: 2022-11-28\r\n"));
  EXPECT_FALSE(request.contains("Authorization"));
}

TEST_F(UpdateCheckWindowTest, CheckWithinTheWeekSendsNothingAndKeepsTheStoredNotice)
{
  ReleasesStandIn server{QByteArray::fromStdString(list({release("v3.2.0.0")}))};
  auto options = dueCheck(server);
  // Setting the date back to 7 days after dueCheck makes the check not due; the fixed 50 ms wait
  // gives any request that was sent time to reach the server before requests() is inspected.
  LauncherEnvironment::setSetting("launcher-updatecheck", launchertest::fakeToday().addDays(-7));
  LauncherEnvironment::setSetting("launcher-updateversion", "v3.1.0.0");
  LogCapture log;

  const MainWindow window{options};
  QTest::qWait(50);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(log.contains("Not checking for updates, last check was less than a week ago"));
  // With no check made, the notice is built from the stored "launcher-updateversion" tag alone.
  EXPECT_FALSE(notice(window)->isHidden());
  EXPECT_TRUE(notice(window)->text().contains(">v3.1.0.0</a>"));
}

TEST_F(UpdateCheckWindowTest, RunningVersionLeavesTheEarlierNoticeInPlace)
{
  ReleasesStandIn server{QByteArray::fromStdString(list({release("v3.0.0.0")}))};
  auto options = dueCheck(server);
  LauncherEnvironment::setSetting("launcher-updateversion", "v3.1.0.0");
  LogCapture log;

  const MainWindow window{options};
  // The notice does not change here, so the wait is on the log line instead; a reply naming the
  // running version must neither overwrite the stored newer tag nor hide the notice.
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("Found version: v3.0.0.0"); }, ReplyTimeoutMs));
  EXPECT_EQ(LauncherEnvironment::setting("launcher-updateversion").toString(), "v3.1.0.0");
  EXPECT_FALSE(notice(window)->isHidden());
}

TEST_F(UpdateCheckWindowTest, StoredRunningVersionHidesTheNotice)
{
  LauncherEnvironment::setSetting("launcher-updateversion", "v3.0.0.0");
  LogCapture log;
  // A stored tag equal to the running version's leaves the notice hidden right from construction.
  const MainWindow window{launchertest::offlineUpdateCheck()};
  EXPECT_TRUE(notice(window)->isHidden());
  EXPECT_TRUE(log.contains("No update check done yet, or no update available"));
}

TEST_F(UpdateCheckWindowTest, HostileTagIsShownAsText)
{
  // The raw string holds \" so the JSON carries a quote in the tag. The label must show <, > and "
  // as entities inside the link text, so no img element or onclick attribute appears in its HTML.
  ReleasesStandIn server{QByteArray::fromStdString(list({release(R"(v9<img src=x>\" onclick=\"x)")}))};
  const MainWindow window{dueCheck(server)};
  ASSERT_TRUE(QTest::qWaitFor([&] { return !notice(window)->isHidden(); }, ReplyTimeoutMs));

  const QString text = notice(window)->text();
  EXPECT_FALSE(text.contains("<img"));
  EXPECT_FALSE(text.contains("\" onclick"));
  EXPECT_TRUE(text.contains(">v9&lt;img src=x&gt;&quot; onclick=&quot;x</a>"));
}

TEST_F(UpdateCheckWindowTest, FailedDownloadsAreLoggedAndCountAsTheWeeksCheck)
{
  struct Case
  {
    const char* name;
    int status;
    std::string body;
    qint64 limit;
    const char* logged;
  };
  // Three failures are covered: an HTTP 500, an HTTP 403 with a JSON error body, and a 200 body
  // longer than maxReplyBytes (64 here). Each logs its message, stores no version and keeps the
  // notice hidden. Each still leaves today as the check date, so a failed download counts as the
  // week's check.
  const Case cases[] = {
    {"server error", 500, "oops", 4096, "Failed to download releases json: "},
    {"rate limited", 403, R"({"message": "API rate limit exceeded"})", 4096, "Failed to download releases json: "},
    {"reply too large", 200, list({release("v3.1.0.0"), release("v3.0.9.0")}), 64,
      "The releases reply is larger than 64 bytes; it is discarded"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    ReleasesStandIn server{QByteArray::fromStdString(c.body), c.status};
    auto options = dueCheck(server);
    options.maxReplyBytes = c.limit;
    // Clearing the stored version first makes any write by the failed check visible as a valid
    // setting.
    LauncherEnvironment::setSetting("launcher-updateversion", QVariant{});
    LogCapture log;

    const MainWindow window{options};
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains(c.logged); }, ReplyTimeoutMs));
    // The short wait after the log line lets handling of the same reply finish before the settings
    // and label are read.
    QTest::qWait(20);
    EXPECT_FALSE(LauncherEnvironment::setting("launcher-updateversion").isValid());
    EXPECT_TRUE(notice(window)->isHidden());
    EXPECT_EQ(LauncherEnvironment::setting("launcher-updatecheck").toDate(), launchertest::fakeToday());
  }
}
