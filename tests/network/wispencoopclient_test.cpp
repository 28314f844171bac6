/*
 * Drives a WispenCoopClient against a local TestServer that reads and writes the protocol by hand,
 * then checks the bytes the client sends, the remote ghost states it keeps and its log records.
 * The fixture's helpers build on each other: settings() gives a config aimed at the server,
 * connect() starts a client and reads its Login message, and loggedIn() also answers with a server
 * info and waits for the log to show the connection. Message ids used here are Login 0, State 1
 * and Mark 2 from the client, and a single ghost state 2 and a state list 3 from the server. The
 * server, log capture and last login are fixture members shared by all cases of a test, so each
 * case clears the log first.
 */
#include "engine/ghosting/ghostframe.h"
#include "network/testserver.h"
#include "network/wispencoopclient.h"
#include "shared/scopedenvironment.h"
#include "support/logcapture.h"

#include <algorithm>
#include <boost/log/trivial.hpp>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

using namespace networktest;
using network::NetworkConfig;
using network::WispenCoopClient;
using severity = boost::log::trivial::severity_level;

namespace
{
// Both are 32 characters; the join path case counts Session as 32 bytes, and the login test checks
// that neither string shows up in any log record.
const std::string Token = "0123456789abcdef0123456789abcdef";
const std::string Session = "fedcba9876543210fedcba9876543210";

// The bytes the engine sends every tick: one ghost frame.
Bytes frameBytes(std::size_t boneCount, std::uint16_t room)
{
  // Written through GhostFrame::write so the expected bytes follow the engine's own encoding; only
  // the bone count and room vary between frames.
  engine::ghosting::GhostFrame frame;
  frame.roomIndex = room;
  frame.bones.resize(boneCount);
  std::ostringstream out;
  frame.write(out);
  const auto text = out.str();
  return {text.begin(), text.end()};
}

// A state record as another player's client would send it.
Bytes record(const std::string& name, std::uint16_t room = 7)
{
  // Layout: a two-bone frame, three colour bytes, one length byte, then the name; for example
  // record("five") ends 10 20 30 4 'f' 'i' 'v' 'e'.
  auto bytes = frameBytes(2, room);
  bytes.insert(bytes.end(), {10, 20, 30});
  bytes.push_back(static_cast<std::uint8_t>(name.size()));
  bytes.insert(bytes.end(), name.begin(), name.end());
  return bytes;
}

// The three strings of a Login message, in the order the server reads them.
struct Login
{
  std::string userName;
  std::string authToken;
  std::string joinPath;
};

class CoopClient : public ::testing::Test
{
protected:
  [[nodiscard]] NetworkConfig settings() const
  {
    // Field order, as the cases below change it: server socket, user name, token, session, three
    // colour values and the online switch, set on.
    return {server.address(), "Vesk", Token, Session, {255, 128, 0}, true};
  }

  // A started client for the level LEVEL1 of the game flow qx1, connected to the server, whose login the server
  // has read.
  std::unique_ptr<WispenCoopClient> connect(const NetworkConfig& config)
  {
    // The join path sent at login is session/flow/level, so here Session + "/qx1/LEVEL1".
    auto client = std::make_unique<WispenCoopClient>(config, "qx1", "LEVEL1");
    client->start();
    // Throws instead of asserting, because gtest's fatal assertions cannot be used in a function
    // that returns a value.
    if(!server.accept())
      throw std::runtime_error{"the client did not connect"};
    // Read before returning so the server's stream sits at the client's next message and tests can
    // inspect the login.
    login = readLogin();
    return client;
  }
  std::unique_ptr<WispenCoopClient> connect()
  {
    return connect(settings());
  }

  // Connected, and the login accepted.
  std::unique_ptr<WispenCoopClient> loggedIn()
  {
    auto client = connect();
    // Protocol 1 and message size limit 1024, going by the log line serverInfo(3, 4096) produces
    // in the login test.
    server.send(serverInfo(1, 1024));
    if(!waitUntil([this]() { return log.contains("Connection established"); }))
      throw std::runtime_error{"the client did not take the login reply"};
    return client;
  }

  Login readLogin()
  {
    // EXPECT rather than ASSERT so the three strings are still read and the stream stays in step.
    EXPECT_EQ(server.readU8(), 0) << "Login id";
    Login result;
    result.userName = server.readString();
    result.authToken = server.readString();
    result.joinPath = server.readString();
    return result;
  }

  // The next State message's record; fails the test for any other message.
  Bytes readState()
  {
    // The record comes as a length-prefixed blob after the id.
    EXPECT_EQ(server.readU8(), 1) << "State id";
    return server.readBlob();
  }

  // Polls, because the client applies server messages on its own network thread; the whole set
  // must match, not just contain the expected entries.
  bool waitForStates(const WispenCoopClient& client, const WispenCoopClient::States& expected)
  {
    return waitUntil([&]() { return client.getStates() == expected; });
  }

  bool logged(const std::string& text)
  {
    return waitUntil([&]() { return log.contains(text); });
  }

  // The test end of the connection; each test's client connects to its address.
  TestServer server;
  // Collects the client's log records so tests can wait on them and check them.
  testsupport::LogCapture log;
  // Filled by connect() with the Login message the server read.
  Login login;
};
} // namespace

// Each case breaks one setting: the client must log exactly why, never connect, drop sent states
// and keep no remote states.
TEST_F(CoopClient, SettingsThatDoNotAllowCoopStayOffline)
{
  struct Case
  {
    const char* name;
    void (*change)(NetworkConfig&);
    const char* logged;
    severity level;
  };
  const Case cases[] = {
    {"online off", [](NetworkConfig& c) { c.online = false; }, "offline mode", severity::debug},
    {"invalid token", [](NetworkConfig& c) { c.authToken = "secret"; }, "invalid network configuration",
      severity::info},
    {"two colour values",
      [](NetworkConfig& c) {
        // Two values instead of three; the error names the count it got.
        c.color = {1, 2};
      },
      "invalid network configuration: the ghost colour needs 3 values, not 2; staying offline", severity::error},
    {"user name of 256 bytes", [](NetworkConfig& c) { c.username = std::string(256, 'n'); },
      "invalid network configuration", severity::info},
    {"join path of 256 bytes", [](NetworkConfig&) {},
      "invalid network configuration: the join path (session, game flow and level) must fit 255 bytes; staying "
      "offline",
      severity::error},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    log.clear();
    auto config = settings();
    c.change(config);
    {
      // 32 + 1 + 3 + 1 + 219 bytes for the join path case
      const std::string level = std::string_view{c.name}.starts_with("join path") ? std::string(219, 'L') : "LEVEL1";
      // The inner scope destroys the client before its log records are read.
      WispenCoopClient client{config, "qx1", level};
      client.start();
      client.sendState(frameBytes(1, 1));
      EXPECT_TRUE(client.getStates().empty());
      // A 100 ms window; a client that went online would have connected well within it.
      EXPECT_FALSE(server.accept(100ms)) << "the client connected";
    }
    const auto records = log.records();
    // Only the start message and the one reason, so nothing about resolving or connecting was
    // logged.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], (testsupport::LogRecord{severity::info, "initializing client"}));
    EXPECT_EQ(records[1], (testsupport::LogRecord{c.level, c.logged}));
  }
}

TEST_F(CoopClient, SettingsAreReadFromTheUserDataFolder)
{
  // The data subfolder in the working directory is where the client looks for its settings.
  const testsupport::TemporaryFolder folder;
  std::filesystem::create_directory(folder.path() / "data");
  const testsupport::ScopedWorkingDirectory cwd{folder.path()};

  {
    WispenCoopClient client{"qx1", "LEVEL1"};
    client.start();
  }
  EXPECT_TRUE(log.contains("Could not read the co-op settings, staying offline: "));
  // The start message is the last info record, so no connection attempt followed the failed read.
  EXPECT_EQ(log.messages(severity::info).back(), "initializing client");

  // Writes the fixture's settings so the next client finds them in the same working directory.
  settings().save();
  log.clear();
  WispenCoopClient client{"qx1", "LEVEL1"};
  client.start();
  ASSERT_TRUE(server.accept());
  EXPECT_EQ(readLogin().joinPath, Session + "/qx1/LEVEL1");
}

TEST_F(CoopClient, LogsInWithNameTokenAndJoinPathAndNeverLogsTheToken)
{
  const auto client = connect();
  EXPECT_EQ(login.userName, "Vesk");
  EXPECT_EQ(login.authToken, Token);
  EXPECT_EQ(login.joinPath, Session + "/qx1/LEVEL1");

  server.send(serverInfo(3, 4096));
  ASSERT_TRUE(logged("Connection established. Server protocol 3, message size limit 4096"));
  // The full ordered info sequence, from start to an accepted login.
  const std::vector<std::string> expected{"initializing client", "service resolved, attempting connect",
    "connected to 127.0.0.1:" + std::to_string(server.port()), "Logging in to Wispen Coop Server",
    "awaiting login response", "Connection established. Server protocol 3, message size limit 4096"};
  EXPECT_EQ(log.messages(severity::info), expected);

  // Checks every severity, not just info, for the token and the session.
  for(const auto& record : log.records())
  {
    EXPECT_EQ(record.message.find(Token), std::string::npos) << record.message;
    EXPECT_EQ(record.message.find(Session), std::string::npos) << record.message;
  }
}

// 301 ticks give Marks after ticks 150 and 300 and none after 301.
TEST_F(CoopClient, SendsStatesWithColourAndNameAndAMarkBehindEvery150th)
{
  const auto client = loggedIn();
  for(std::uint16_t tick = 1; tick <= 301; ++tick)
    client->sendState(frameBytes(15, tick));

  for(std::uint16_t tick = 1; tick <= 301; ++tick)
  {
    SCOPED_TRACE(tick);
    auto expected = frameBytes(15, tick);
    // Colour 255 128 0 from settings, then the name's length 4 and the name.
    expected.insert(expected.end(), {255, 128, 0, 4, 'V', 'e', 's', 'k'});
    ASSERT_EQ(readState(), expected);
    if(tick % 150 == 0)
    {
      ASSERT_EQ(server.readU8(), 2) << "Mark";
    }
  }
}

TEST_F(CoopClient, KeepsTheLatestStateOfEveryRemoteGhost)
{
  const auto client = loggedIn();

  // Sent as id 5 then 3; the expected set is ordered by id.
  server.send(ghostState(5, record("five")));
  server.send(ghostState(3, record("three")));
  ASSERT_TRUE(waitForStates(*client, {{3, record("three")}, {5, record("five")}}));

  // replaces only that ghost; an empty record is a state too
  server.send(ghostState(5, record("five", 9)));
  // An empty record is kept as a state with no bytes, not as a removal.
  server.send(ghostState(8, {}));
  ASSERT_TRUE(waitForStates(*client, {{3, record("three")}, {5, record("five", 9)}, {8, {}}}));

  // a list replaces the whole set; of two entries for one id the later wins
  server.send(Message{3}.u8(3).u64(4).blob(record("a")).u64(6).blob(record("b")).u64(4).blob(record("c")));
  ASSERT_TRUE(waitForStates(*client, {{4, record("c")}, {6, record("b")}}));

  // fields split across many segments
  server.sendByteByByte(ghostState(0xFEDCBA9876543210ull, record("split")));
  server.sendByteByByte(Message{3}.u8(1).u64(1).blob(record("one")));
  ASSERT_TRUE(waitForStates(*client, {{1, record("one")}}));

  // A list with count 0 empties the set.
  server.send(Message{3}.u8(0));
  ASSERT_TRUE(waitForStates(*client, {}));

  // the largest record the protocol carries
  const Bytes largest(65535, 0xab);
  server.send(ghostState(2, largest));
  ASSERT_TRUE(waitForStates(*client, {{2, largest}}));
  // A full-size record is no error.
  EXPECT_TRUE(log.messages(severity::error).empty());
}

TEST_F(CoopClient, RefusedLoginStillReceivesButSendsNothing)
{
  auto client = connect();
  server.send(failure("session full"));
  ASSERT_TRUE(logged("received failure message from server: session full"));
  EXPECT_EQ(log.messages(severity::error),
    (std::vector<std::string>{"Login failed", "received failure message from server: session full"}));

  // A refused login stops sending but not receiving.
  server.send(ghostState(1, record("other")));
  ASSERT_TRUE(waitForStates(*client, {{1, record("other")}}));

  // an empty failure text logs the prefix alone; control characters cannot forge log lines
  server.send(failure(""));
  server.send(failure("bad\nline\x7f"));
  // Newline is written as \x0a and DEL as \x7f, so one failure stays one log line.
  ASSERT_TRUE(logged("received failure message from server: bad\\x0aline\\x7f"));
  // Failures are handled in order, so the third error record is the one with the empty text.
  EXPECT_EQ(log.messages(severity::error).at(2), "received failure message from server: ");

  client->sendState(frameBytes(1, 1));
  client->sendState(frameBytes(1, 2));
  client.reset();
  // End of stream with no byte before it shows that neither state was sent.
  EXPECT_TRUE(server.readsEndOfStream()) << "the client sent states without being logged in";
}

TEST_F(CoopClient, UnexpectedMessagesEndTheConversation)
{
  struct Case
  {
    const char* name;
    bool acceptLogin;
    Message message;
    const char* logged;
  };
  // The first two cases come before any login reply, the last two after an accepted one.
  const Case cases[] = {
    {"login reply of another type", false, Message{7}, "Got unexpected message type 7"},
    {"a state as login reply", false, ghostState(1, record("x")), "Got unexpected message type 2"},
    {"a second server info", true, serverInfo(1, 1), "received unexpected server info"},
    {"unknown id", true, Message{9}.u64(0), "received unexpected message id 9"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    log.clear();
    auto client = connect();
    if(c.acceptLogin)
    {
      server.send(serverInfo(1, 1024));
      // A state received before the bad message, to show it survives the hang-up.
      server.send(ghostState(4, record("before")));
      ASSERT_TRUE(waitForStates(*client, {{4, record("before")}}));
    }
    server.send(c.message);
    ASSERT_TRUE(logged(c.logged));
    EXPECT_EQ(log.messages(severity::error).back(), c.logged);

    // the client hangs up, keeps what it had and sends nothing more
    client->sendState(frameBytes(1, 1));
    EXPECT_TRUE(server.readsEndOfStream());
    // One state when the login was accepted and the early state arrived, none otherwise.
    EXPECT_EQ(client->getStates().size(), c.acceptLogin ? 1u : 0u);
    client.reset();
    // Closed so the next case's accept takes a new connection.
    server.close();
  }
}

TEST_F(CoopClient, LostConnectionKeepsTheLastStates)
{
  auto client = loggedIn();
  server.send(ghostState(1, record("last")));
  ASSERT_TRUE(waitForStates(*client, {{1, record("last")}}));

  // Closing the server's side makes the client's read fail.
  server.close();
  ASSERT_TRUE(logged("read failed: "));
  client->sendState(frameBytes(1, 1));
  // A send after the loss changes nothing, and the last states stay readable.
  EXPECT_EQ(client->getStates(), (WispenCoopClient::States{{1, record("last")}}));
}

TEST_F(CoopClient, MessagesCutShortChangeNothing)
{
  struct Case
  {
    const char* name;
    Message message;
  };
  // Each message is cut short: a blob announcing 65535 bytes with 2 sent, a list of two with one
  // entry, a list of one ending after one byte of its 8-byte id, and a state with 2 bytes of its
  // id.
  const Case cases[] = {
    {"state announcing more than arrives", Message{2}.u64(9).u16(65535).u8(1).u8(2)},
    {"state list ending after its first entry", Message{3}.u8(2).u64(9).blob(record("first"))},
    {"state list ending inside an entry header", Message{3}.u8(1).u8(9)},
    {"ghost id cut short", Message{2}.u8(1).u8(2)},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    log.clear();
    auto client = loggedIn();
    server.send(ghostState(1, record("kept")));
    ASSERT_TRUE(waitForStates(*client, {{1, record("kept")}}));

    server.send(c.message);
    // Closing right after the partial message ends the stream inside it.
    server.close();
    ASSERT_TRUE(logged("read failed: "));
    // The partial message left the earlier state untouched.
    EXPECT_EQ(client->getStates(), (WispenCoopClient::States{{1, record("kept")}}));
    client.reset();
  }
}

TEST_F(CoopClient, KeepsAtMost255RemoteGhosts)
{
  const auto client = loggedIn();
  // 300 ids, each with a one-byte record.
  for(std::uint64_t id = 0; id < 300; ++id)
    server.send(ghostState(id, {static_cast<std::uint8_t>(id)}));
  // Resent last as a barrier: messages are handled in order, so once id 0 holds 42 all 300 earlier
  // ones have been handled.
  server.send(ghostState(0, {42}));
  ASSERT_TRUE(waitUntil(
    [&]()
    {
      const auto states = client->getStates();
      const auto first = states.find(0);
      return first != states.end() && first->second == Bytes{42};
    }));

  const auto states = client->getStates();
  EXPECT_EQ(states.size(), WispenCoopClient::MaxRemoteGhosts);
  // The kept ids are 0 to 254, the first 255 seen.
  EXPECT_EQ(states.rbegin()->first, 254u);
  // One warning, though 45 ids went past the limit.
  EXPECT_EQ(
    log.messages(severity::warning), (std::vector<std::string>{"ignoring states of ghosts beyond the first 255"}));
}

TEST_F(CoopClient, UnreachableServers)
{
  struct Case
  {
    const char* name;
    std::string socket;
    const char* logged;
  };
  auto config = settings();
  const auto port = std::to_string(server.port());
  // Nothing listens on the port any more, so connecting is refused.
  server.stopListening();
  const Case cases[] = {
    {"nobody listening", "127.0.0.1:" + port, "connection failed: "},
    {"unknown service", "127.0.0.1:no-such-coop-service", "resolve failed: "},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    log.clear();
    config.socket = c.socket;
    {
      // 32 + 1 + 3 + 1 + 219 bytes for the join path case
      const std::string level = std::string_view{c.name}.starts_with("join path") ? std::string(219, 'L') : "LEVEL1";
      WispenCoopClient client{config, "qx1", level};
      client.start();
      // Waits for the failure, then checks that sends are dropped and no states appear.
      ASSERT_TRUE(logged(c.logged));
      client.sendState(frameBytes(1, 1));
      EXPECT_TRUE(client.getStates().empty());
    }
  }
}

TEST_F(CoopClient, EndingTheLevelRunNeverWaitsForTheServer)
{
  // A server that never answers the login: a client that waited for it would wait for ever. Ending it closes the
  // connection.
  auto client = connect();
  // The server never sends a login reply; destroying the client must still return.
  client.reset();
  // The client closed its side of the connection.
  EXPECT_TRUE(server.readsEndOfStream());
  server.close();

  // a client that was never started
  {
    // Destroying a client that was never started must not block either.
    WispenCoopClient unstarted{settings(), "qx1", "LEVEL1"};
  }
}

TEST_F(CoopClient, ServerThatStopsReadingNeverBlocksTheGame)
{
  // The server reads nothing more: a send that waited for it would wait for ever. The client queues what the
  // kernel's buffers do not take, and gives up once its own queue is full.
  const auto client = loggedIn();
  // 240 bones make each frame large, so the buffers fill in fewer sends.
  const auto bigFrame = frameBytes(240, 1);
  int sent = 0;
  // Stops at the first failure record or after 5000 sends.
  for(; sent < 5000 && !log.contains("send state failed"); ++sent)
  {
    client->sendState(bigFrame);
    // paced, so the network thread keeps up until the server's side is full
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(log.contains("send state failed: the server has not taken ")) << sent << " states sent";
  // the kernel's buffers took many states before the client gave up
  EXPECT_GT(sent, 100);

  // from then on states are dropped: none is queued again, so the queue's failure is told once
  for(int i = 0; i < 100; ++i)
    client->sendState(bigFrame);
  // Exactly one failure record, although 100 more states followed it.
  const auto errors = log.messages(severity::error);
  EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
              [](const std::string& message) { return message.starts_with("send state failed: the server has not"); }),
    1);
}
