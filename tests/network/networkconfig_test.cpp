/*
 * Checks NetworkConfig from the test side: which field values isValid accepts, how joinPath and
 * isValidFor bound the join path, and how save and load round-trip a YAML file under a "config"
 * key. Most tests start from validConfig, which matches ValidFile key for key, and change one
 * field, or one line of the file through withLine, so each case shows the effect of that one
 * change. Load failures are checked by the start of the serialization::Exception text, which must
 * begin with the quoted path. Log captures check that the token and session id do not appear in
 * any captured log record.
 */
#include "core/quoted.h"
#include "network/networkconfig.h"
#include "serialization/exception.h"
#include "serialization/settingsfile.h"
#include "shared/scopedenvironment.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>

using network::NetworkConfig;

namespace
{
// Exactly 32 lower-case hex digits, the shape isValid accepts for authToken; Validity breaks it
// one way at a time.
const std::string Token = "0123456789abcdef0123456789abcdef";
// Used as sessionId; the last test also searches the log for it.
const std::string Session = "fedcba9876543210fedcba9876543210";

// A config that isValid accepts and that equals what ValidFile loads to, so either can serve as
// the expected value.
NetworkConfig validConfig()
{
  return {"coop.example.org:1996", "Vesk", Token, Session, {255, 128, 0}, true};
}

// Keys are in the order save writes them, as the saving test checks; online is written as 1 here,
// not true.
const char* const ValidFile = "config:\n"
                              "  socket: coop.example.org:1996\n"
                              "  username: Vesk\n"
                              "  authToken: 0123456789abcdef0123456789abcdef\n"
                              "  sessionId: fedcba9876543210fedcba9876543210\n"
                              "  color: [255, 128, 0]\n"
                              "  online: 1\n";

// ValidFile with the line of key replaced, or removed when line is empty.
std::string withLine(const std::string& key, const std::string& line)
{
  std::string text = ValidFile;
  // The two-space indent and the trailing colon make the search hit the key itself at the start of
  // its line, not some other key that merely contains its name.
  const auto at = text.find("  " + key + ":");
  // Without this check, a misspelled key would leave at as npos and replace would throw
  // out_of_range; the key is printed to name the culprit.
  EXPECT_NE(at, std::string::npos) << key;
  const auto end = text.find('\n', at);
  // Replacing through end + 1 also removes the newline, so an empty line leaves no blank line
  // behind; for example, withLine("online", "") makes the file end after the color line.
  text.replace(at, end + 1 - at, line.empty() ? "" : line + "\n");
  return text;
}
} // namespace

TEST(NetworkConfig, DefaultIsEmptyAndOffline)
{
  const NetworkConfig config;
  // By default every text field is empty, there are no colour values and online is off.
  EXPECT_EQ(config, (NetworkConfig{"", "", "", "", {}, false}));
  EXPECT_FALSE(config.isValid());
}

TEST(NetworkConfig, Validity)
{
  // Each case changes one field of a fresh validConfig, so its verdict shows isValid's rule for
  // that change alone.
  struct Case
  {
    const char* name;
    void (*change)(NetworkConfig&);
    bool valid;
  };
  // Taken together, socket needs a colon with a host (possibly empty) before it and a port or
  // service name after it, and bare or bracketed IPv6 is refused; username must be 1 to 255 bytes
  // counted in UTF-8 bytes, so 128 two-byte characters (256 bytes) fail; token and session must be
  // exactly 32 lower-case hex digits with no blanks.
  const Case cases[] = {
    {"complete", [](NetworkConfig&) {}, true},
    {"numeric address", [](NetworkConfig& c) { c.socket = "127.0.0.1:4000"; }, true},
    {"service name", [](NetworkConfig& c) { c.socket = "localhost:http"; }, true},
    {"no host, only a port", [](NetworkConfig& c) { c.socket = ":1996"; }, true},
    {"host without a colon", [](NetworkConfig& c) { c.socket = "coop.example.org"; }, false},
    {"IPv6 address", [](NetworkConfig& c) { c.socket = "::1:1996"; }, false},
    {"bracketed IPv6 address", [](NetworkConfig& c) { c.socket = "[::1]:1996"; }, false},
    {"empty user name", [](NetworkConfig& c) { c.username.clear(); }, false},
    {"user name of 255 bytes", [](NetworkConfig& c) { c.username.assign(255, 'v'); }, true},
    {"user name of 256 bytes", [](NetworkConfig& c) { c.username.assign(256, 'v'); }, false},
    {"user name of 128 two-byte characters", [](NetworkConfig& c) { c.username.clear(); for(int i = 0; i < 128; ++i) c.username += "\xc3\xa9"; }, false},
    {"upper-case token", [](NetworkConfig& c) { c.authToken = "0123456789ABCDEF0123456789ABCDEF"; }, false},
    {"31 digits", [](NetworkConfig& c) { c.authToken.pop_back(); }, false},
    {"33 digits", [](NetworkConfig& c) { c.authToken += "0"; }, false},
    {"blank before the token", [](NetworkConfig& c) { c.authToken = " " + c.authToken.substr(1); }, false},
    {"blank after the token", [](NetworkConfig& c) { c.authToken += " "; }, false},
    {"letter beyond f", [](NetworkConfig& c) { c.authToken[5] = 'g'; }, false},
    {"session of 31 digits", [](NetworkConfig& c) { c.sessionId.pop_back(); }, false},
    {"session upper-case", [](NetworkConfig& c) { c.sessionId[0] = 'F'; }, false},
    {"colour and online play no part",
      [](NetworkConfig& c)
      {
        // Two colour values and offline still pass: isValid checks neither the colour count nor
        // the online flag.
        c.color = {1, 2};
        c.online = false;
      },
      true},
  };
  for(const auto& c : cases)
  {
    // A fresh copy for each case keeps one case's change out of the next.
    auto config = validConfig();
    c.change(config);
    EXPECT_EQ(config.isValid(), c.valid) << c.name;
  }
}

// The login message carries the join path (session, game flow and level) in at most 255 bytes.
TEST(NetworkConfig, TheJoinPathMustFitTheLoginMessage)
{
  const auto config = validConfig();
  // joinPath joins the session, the flow and the level with "/".
  EXPECT_EQ(config.joinPath("qx1", "LEVEL1"), config.sessionId + "/qx1/LEVEL1");
  // 32 + 1 + 3 + 1 + 218 = 255 bytes
  EXPECT_TRUE(config.isValidFor("qx1", std::string(218, 'L')));
  // One byte more makes 256, too long for the one-byte length that writeLoginMessage puts before
  // the join path.
  EXPECT_FALSE(config.isValidFor("qx1", std::string(219, 'L')));
  auto invalid = config;
  // isValidFor also requires isValid: a join path that fits does not help a config with an empty
  // user name.
  invalid.username.clear();
  EXPECT_FALSE(invalid.isValidFor("qx1", "LEVEL1"));
}

TEST(NetworkConfig, SavedFileReadsBackAndOnlyItsOwnerCanReadIt)
{
  const testsupport::TemporaryFolder folder;
  const auto path = folder.path() / "network.yaml";
  auto config = validConfig();
  config.username = "Vesk \xc3\x9c\xc3\xa4 \xe2\x98\x85"; // non-ASCII UTF-8 kept as it is
  // Offline is used so the file must show false written as 0, checked below.
  config.online = false;

  // Captured across both save and load, so the check at the end covers both.
  const testsupport::LogCapture log;
  config.save(path);
  EXPECT_EQ(NetworkConfig::load(path), config);

  const auto text = testsupport::readTextFile(path);
  const char* keys[] = {"config:", "socket:", "username:", "authToken:", "sessionId:", "color:", "online:"};
  // Each key must be found no earlier than the one before it, so the file keeps the order config,
  // socket, username, authToken, sessionId, color, online.
  std::size_t previous = 0;
  for(const auto* key : keys)
  {
    const auto at = text.find(key);
    ASSERT_NE(at, std::string::npos) << key << "\n" << text;
    EXPECT_GE(at, previous) << key;
    previous = at;
  }
  EXPECT_NE(text.find("online: 0"), std::string::npos) << text;

  const auto permissions = std::filesystem::status(path).permissions();
  // Masking with perms::all ignores the special bits; only owner read and write may remain, i.e.
  // mode 0600.
  EXPECT_EQ(permissions & std::filesystem::perms::all,
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // No log record written during save or load may contain the token.
  for(const auto& record : log.records())
    EXPECT_EQ(record.message.find(Token), std::string::npos) << record.message;
}

TEST(NetworkConfig, SaveAndLoadUseTheUserDataFolder)
{
  const testsupport::TemporaryFolder folder;
  // With a data folder under the working directory, save and load without a path use network.yaml
  // in that working directory.
  std::filesystem::create_directory(folder.path() / "data");
  const testsupport::ScopedWorkingDirectory cwd{folder.path()};

  validConfig().save();
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "network.yaml"));
  EXPECT_EQ(NetworkConfig::load(), validConfig());
}

TEST(NetworkConfig, NoUserDataFolder)
{
  const testsupport::TemporaryFolder folder;
  const testsupport::ScopedWorkingDirectory cwd{folder.path()};
  // With LOCALAPPDATA unset, XDG_DATA_HOME pointing at the fresh temporary folder and no data
  // folder in the working directory, no user data folder is found.
  const testsupport::ScopedEnvironmentVariable localAppData{"LOCALAPPDATA", std::nullopt};
  const testsupport::ScopedEnvironmentVariable dataHome{"XDG_DATA_HOME", folder.path().string()};

  // Both calls then throw bad_optional_access instead of falling back to some default path.
  EXPECT_THROW((void)NetworkConfig::load(), std::bad_optional_access);
  EXPECT_THROW(validConfig().save(), std::bad_optional_access);
}

TEST(NetworkConfig, Loading)
{
  struct Case
  {
    const char* name;
    std::string text;
    // When expected is empty, the case requires load to throw.
    std::optional<NetworkConfig> expected; // none: fails
    // The text expected right after the quoted path at the start of the message.
    const char* error = "";
  };
  // Expected configs for the cases whose file differs from ValidFile in a single line.
  auto offline = validConfig();
  offline.online = false;
  auto twoColours = validConfig();
  twoColours.color = {1, 2};
  auto white = validConfig();
  white.color = {255, 255, 255};
  auto nullName = validConfig();
  nullName.username.clear();

  // Absent or null online reads as offline; a null user name reads as empty; unknown keys are
  // ignored. Each colour entry must be a whole number from 0 to 255, and the key names the failing
  // index, for example config.color[2] for 300 in third place. A missing socket or sessionId, a
  // non-boolean online, or a config that is not a map makes the load fail.
  const Case cases[] = {
    {"complete", ValidFile, validConfig()},
    {"online absent", withLine("online", ""), offline},
    {"online null", withLine("online", "  online: !!null ~"), offline},
    {"online true", withLine("online", "  online: true"), validConfig()},
    {"two colour values", withLine("color", "  color: [1, 2]"), twoColours},
    {"colour 255", withLine("color", "  color: [255, 255, 255]"), white},
    {"null user name", withLine("username", "  username: !!null ~"), nullName},
    {"unknown keys ignored", std::string{ValidFile} + "  future: 12\n", validConfig()},
    // a damaged file: the message names the file (quoted) and the key, as config.yaml's do
    {"colour 256", withLine("color", "  color: [256, 0, 0]"), std::nullopt,
      ", key config.color[0]: 256 is not in the range 0 to 255"},
    {"colour 300 last", withLine("color", "  color: [0, 0, 300]"), std::nullopt,
      ", key config.color[2]: 300 is not in the range 0 to 255"},
    {"colour not a number", withLine("color", "  color: [red, 0, 0]"), std::nullopt,
      ", key config.color[0]: expected a whole number from 0 to 255"},
    {"colour negative", withLine("color", "  color: [0, -1, 0]"), std::nullopt,
      ", key config.color[1]: -1 is not in the range 0 to 255"},
    {"colour a scalar", withLine("color", "  color: 255"), std::nullopt,
      ", key config.color: Expected tag \"!<vector>\", but got no tag"},
    {"colour a map", withLine("color", "  color: {red: 1}"), std::nullopt,
      ", key config.color: expected a sequence, but got a map"},
    {"socket a list", withLine("socket", "  socket: [a, b]"), std::nullopt,
      ", key config.socket: expected text, but got a sequence"},
    {"user name a map", withLine("username", "  username: {a: 1}"), std::nullopt,
      ", key config.username: expected text, but got a map"},
    {"socket missing", withLine("socket", ""), std::nullopt, ", key config: Node socket not defined"},
    {"session missing", withLine("sessionId", ""), std::nullopt, ", key config: Node sessionId not defined"},
    {"online not a bool", withLine("online", "  online: maybe"), std::nullopt,
      ", key config.online: expected on or off (1 or 0)"},
    {"config empty", "config:\n", std::nullopt, ", key config: expected a map, but got a scalar"},
    {"config a list", "config: [1]\n", std::nullopt, ", key config: expected a map, but got a sequence"},
    {"no config", "settings: {}\n", std::nullopt, ": Node config not defined"},
    {"broken YAML", "config: [\n", std::nullopt, ", line "},
    // the session id, colour and online flag below are not taken in as the token's text
    {"token quote left open", withLine("authToken", "  authToken: \"" + Token), std::nullopt,
      ", line 4, column 14: quoted value without its closing quote"},
    {"token quote left open at the end", std::string{ValidFile} + "  extra: '" + Token, std::nullopt,
      ", line 8, column 10: quoted value without its closing quote"},
  };

  const testsupport::TemporaryFolder folder;
  // The same path is rewritten for each case.
  const auto path = folder.path() / "network.yaml";
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    testsupport::writeTextFile(path, c.text);
    // A fresh capture per case, so the check below sees only that case's records.
    const testsupport::LogCapture log;
    if(c.expected.has_value())
    {
      EXPECT_EQ(NetworkConfig::load(path), *c.expected);
      continue;
    }
    try
    {
      (void)NetworkConfig::load(path);
      ADD_FAILURE() << "no exception";
    }
    catch(const serialization::Exception& e)
    {
      // the whole message is on the exception's text: callers show it as it is
      EXPECT_EQ(std::string{e.what()}.rfind(core::quoted(path) + c.error, 0), 0u) << e.what();
      // The failure must reach the caller only through the exception, with no "Expectation failed"
      // record in the log.
      EXPECT_FALSE(log.contains("Expectation failed"));
    }
  }

  // A missing file throws too, rather than yielding a default config.
  EXPECT_THROW((void)NetworkConfig::load(folder.path() / "missing.yaml"), serialization::Exception);
}

TEST(NetworkConfig, ANamedPipeInTheFilesPlaceIsToldNotWaitedOn)
{
  const testsupport::TemporaryFolder folder;
  const auto path = folder.path() / "network.yaml";
  // Opening a FIFO for reading blocks until a writer appears, so load must recognise the pipe and
  // report it instead of opening it.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  try
  {
    (void)NetworkConfig::load(path);
    ADD_FAILURE() << "no exception";
  }
  catch(const serialization::FileError& e)
  {
    EXPECT_EQ(std::string{e.what()}, "Cannot read " + core::quoted(path) + ": it is a named pipe, not a regular file");
  }
  // load must neither remove nor replace the pipe.
  EXPECT_EQ(std::filesystem::status(path).type(), std::filesystem::file_type::fifo) << "left as it is";
}

TEST(NetworkConfig, ATokenQuoteLeftOpenTakesInNoKeyBelowIt)
{
  // read as the launcher reads it: each key may be absent, so a swallowed session id would go unnoticed
  const testsupport::TemporaryFolder folder;
  const auto path = folder.path() / "network.yaml";
  // With either quote style, the token's quoted value stays open to the end of the file.
  for(const char quote : {'"', '\''})
  {
    SCOPED_TRACE(quote);
    testsupport::writeTextFile(path, withLine("authToken", std::string{"  authToken: "} + quote + Token));
    // SettingsFile with the "config" root reads into EditedNetworkConfig, where every key may be
    // absent.
    serialization::SettingsFile file{path, "config"};
    network::EditedNetworkConfig read;
    const testsupport::LogCapture log;
    const auto notices = file.read(read);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices[0].rfind(core::quoted(path) + ", line 4, column 14: quoted value without its closing quote", 0),
      0u)
      << notices[0];
    // Equal to a default EditedNetworkConfig: the socket and user name above the broken line are
    // dropped too, not only the keys below it.
    EXPECT_EQ(read, network::EditedNetworkConfig{}) << "no value of the file is taken";
    EXPECT_FALSE(log.contains(Token)) << "the token is never logged";
    EXPECT_FALSE(log.contains(Session));
  }
}
