/*
 * Runs the co-op conversation with the ghost server on a thread of its own. ClientImpl's
 * constructor checks the settings and queues the name resolution. run drives the resolver context
 * and then the socket context, where connect, login and a chain of exact-size reads each hand over
 * to the next handler. The main thread queues states through sendState under m_sendMutex and takes
 * the received ghost states through copyStates under m_statesMutex.
 */
#include "network/wispencoopclient.h"

#include "core/logging.h"
#include "core/threadsignalstack.h"
#include "network/protocol.h"

#include <atomic>
#include <boost/algorithm/string/split.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <cstdio>
#include <exception>
#include <gsl/gsl-lite.hpp>
#include <string_view>
#include <utility>

namespace network
{
namespace
{
using boost::asio::ip::tcp;

// Reads little-endian, so bytes 0x2c, 0x01 give 300. Each byte is widened to T before the shift,
// so a shift of up to 56 bits for uint64_t is done in 64 bits.
template <typename T> [[nodiscard]] T loadLE(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
  gsl_Expects(offset + sizeof(T) <= bytes.size());
  T value = 0;
  for(std::size_t i = 0; i < sizeof(T); ++i)
    value |= static_cast<T>(static_cast<T>(bytes[offset + i]) << (8 * i));
  return value;
}

// Text from the server as it may be logged: control characters written as \xNN so that a server cannot forge log
// lines.
[[nodiscard]] std::string printable(const std::vector<std::uint8_t>& bytes)
{
  std::string text;
  text.reserve(bytes.size());
  for(const auto byte : bytes)
  {
    // A newline becomes the four characters \x0a, while bytes from 0x80 up pass through as they
    // are. Five chars hold the four characters and the terminator.
    if(byte < 0x20 || byte == 0x7f)
    {
      char escaped[5];
      std::snprintf(escaped, sizeof(escaped), "\\x%02x", static_cast<unsigned>(byte));
      text += escaped;
    }
    else
    {
      text += static_cast<char>(byte);
    }
  }
  return text;
}

// Settings from "network.yaml", or none (logged) when they cannot be read.
[[nodiscard]] std::optional<NetworkConfig> loadSettings()
{
  try
  {
    // Catches any std::exception, so a missing user-data folder (std::bad_optional_access) also
    // leaves the client offline.
    return NetworkConfig::load();
  }
  catch(const std::exception& e)
  {
    BOOST_LOG_TRIVIAL(error) << "Could not read the co-op settings, staying offline: " << e.what();
    return std::nullopt;
  }
}
} // namespace

class WispenCoopClient::ClientImpl
{
public:
  ClientImpl(std::optional<NetworkConfig> config, std::string gameflow, std::string level)
      : m_networkConfig{config.value_or(NetworkConfig{})}, // no settings: offline
        m_gameflowId{std::move(gameflow)}, m_levelName{std::move(level)}
  {
    BOOST_LOG_TRIVIAL(info) << "initializing client";
    // Each check below returns before the resolution is queued, so run finds no work and the
    // thread ends at once. Only the last two checks log errors.
    if(!config.has_value())
      return;
    if(!m_networkConfig.isValid())
    {
      BOOST_LOG_TRIVIAL(info) << "invalid network configuration";
      return;
    }
    if(!m_networkConfig.online)
    {
      BOOST_LOG_TRIVIAL(debug) << "offline mode";
      return;
    }
    if(m_networkConfig.color.size() != 3)
    {
      BOOST_LOG_TRIVIAL(error) << "invalid network configuration: the ghost colour needs 3 values, not "
                               << m_networkConfig.color.size() << "; staying offline";
      return;
    }
    if(!m_networkConfig.isValidFor(m_gameflowId, m_levelName))
    {
      BOOST_LOG_TRIVIAL(error) << "invalid network configuration: the join path (session, game flow and level) must"
                               << " fit " << MaxStringSize << " bytes; staying offline";
      return;
    }
    m_joinPath = m_networkConfig.joinPath(m_gameflowId, m_levelName);

    std::vector<std::string> socketParts;
    boost::algorithm::split(socketParts, m_networkConfig.socket, [](char c) { return c == ':'; });
    // isValid allowed exactly one ':', so the split gives the host and the service.
    gsl_Assert(socketParts.size() == 2);
    // The handlers here and below capture this, so the object has to stay in place until both
    // contexts have stopped.
    m_resolver.async_resolve(socketParts[0], socketParts[1],
      [this](const boost::system::error_code& ec, const tcp::resolver::results_type& results)
      { resolveHandler(ec, results); });
  }

  ClientImpl(const ClientImpl&) = delete;
  ClientImpl& operator=(const ClientImpl&) = delete;

  // The network thread's work: the name resolution, then the conversation.
  void run() noexcept
  {
    try
    {
      // The resolver context returns once the resolution and its handler are done. The connect
      // they queue runs on the socket context, which then runs until the conversation has no
      // operation left or stop is called.
      m_resolveContext.run();
      m_socketContext.run();
    }
    catch(const std::exception& e)
    {
      BOOST_LOG_TRIVIAL(error) << "co-op network thread failed: " << e.what();
      // A handler that throws ends the conversation, so the main thread stops queueing states.
      endConversation();
    }
  }

  // Makes both runs return; handlers not yet run are dropped.
  void stop()
  {
    m_socketContext.stop();
    m_resolveContext.stop();
  }

  // Only once the network thread has ended.
  void closeSocket()
  {
    m_loggedIn = false;
    if(!m_socket.is_open())
      return;
    boost::system::error_code ignored;
    m_socket.shutdown(tcp::socket::shutdown_both, ignored);
    m_socket.close(ignored);
  }

  // Main thread.
  void sendState(std::vector<std::uint8_t> stateRecord)
  {
    // The unlocked check spares the lock while offline. It is repeated under the lock because the
    // overflow path below clears the flag there.
    if(!m_loggedIn)
      return;

    const std::lock_guard lock{m_sendMutex};
    if(!m_loggedIn)
      return;

    // The caller's frame, taken by value, gets the colour bytes and the user name appended, which
    // forms the state record the header describes.
    stateRecord.insert(stateRecord.end(), m_networkConfig.color.begin(), m_networkConfig.color.end());
    writeString(stateRecord, m_networkConfig.username);
    // Checked here so that an oversized record is logged and dropped instead of throwing from
    // writeStateMessage.
    if(stateRecord.size() > MaxBlobSize)
    {
      BOOST_LOG_TRIVIAL(error) << "state record of " << stateRecord.size() << " bytes does not fit a message, dropped";
      return;
    }
    writeStateMessage(m_sendBuffer, stateRecord);
    // Every 150th state is followed by a Mark, and the count starts again.
    if(++m_stateMessageCount == StatesPerMark)
    {
      m_stateMessageCount = 0;
      writeMarkMessage(m_sendBuffer);
    }

    // A queue past MaxQueuedSendBytes means the server is not keeping up. The queue is dropped,
    // and the conversation is ended on the network thread, which owns the socket.
    if(m_sendBuffer.size() > MaxQueuedSendBytes)
    {
      BOOST_LOG_TRIVIAL(error) << "send state failed: the server has not taken " << m_sendBuffer.size()
                               << " bytes of states";
      m_loggedIn = false;
      m_sendBuffer.clear();
      boost::asio::post(m_socketContext, [this]() { endConversation(); });
      return;
    }

    // m_writing keeps one write chain at a time. startStateWrite clears it under this lock when it
    // finds the queue empty, so a state queued after that starts a new chain.
    if(!m_writing)
    {
      m_writing = true;
      boost::asio::post(m_socketContext, [this]() { startStateWrite(); });
    }
  }

  // Copies under the lock, so the caller holds a snapshot that later messages do not change.
  [[nodiscard]] States copyStates() const
  {
    const std::lock_guard lock{m_statesMutex};
    return m_states;
  }

private:
  using Handler = void (ClientImpl::*)();

  // conversation

  void resolveHandler(const boost::system::error_code& ec, const tcp::resolver::results_type& results)
  {
    // Nothing else is queued after a failed resolution, so the socket context finds no work.
    if(ec)
    {
      BOOST_LOG_TRIVIAL(error) << "resolve failed: " << ec.message();
      return;
    }

    BOOST_LOG_TRIVIAL(info) << "service resolved, attempting connect";
    boost::asio::async_connect(m_socket, results,
      [this](const boost::system::error_code& error, const tcp::endpoint& endpoint)
      { connectHandler(error, endpoint); });
  }

  void connectHandler(const boost::system::error_code& ec, const tcp::endpoint& endpoint)
  {
    if(ec)
    {
      BOOST_LOG_TRIVIAL(error) << "connection failed: " << ec.message();
      endConversation();
      return;
    }

    BOOST_LOG_TRIVIAL(info) << "connected to " << endpoint.address().to_string() << ":" << endpoint.port();

    // The second option is only tried when the first one succeeded, and either failure ends the
    // conversation.
    boost::system::error_code optionError;
    m_socket.set_option(boost::asio::socket_base::keep_alive{true}, optionError);
    if(!optionError)
      m_socket.set_option(tcp::no_delay{true}, optionError);
    if(optionError)
    {
      BOOST_LOG_TRIVIAL(error) << "error setting socket options: " << optionError.message();
      endConversation();
      return;
    }

    BOOST_LOG_TRIVIAL(info) << "Logging in to Wispen Coop Server";
    {
      // The login goes into m_writeBuffer. No state write can start before m_loggedIn is set, so
      // nothing else touches the buffer while this write is in flight.
      const std::lock_guard lock{m_sendMutex};
      m_writeBuffer.clear();
      writeLoginMessage(m_writeBuffer, m_networkConfig.username, m_networkConfig.authToken, m_joinPath);
    }
    boost::asio::async_write(m_socket, boost::asio::buffer(m_writeBuffer),
      [this](const boost::system::error_code& error, std::size_t) { onLoginWritten(error); });
  }

  void onLoginWritten(const boost::system::error_code& ec)
  {
    if(ec)
    {
      BOOST_LOG_TRIVIAL(error) << "Failed to send data: " << ec.message();
      BOOST_LOG_TRIVIAL(error) << "failed to send login credentials";
      endConversation();
      return;
    }
    BOOST_LOG_TRIVIAL(info) << "awaiting login response";
    readExact(1, &ClientImpl::onLoginResponse);
  }

  void onLoginResponse()
  {
    // The first reply must be ServerInfo or Failure; a ghost message or an unknown id ends the
    // conversation. After a Failure the reads go on without a login, so no state is ever sent.
    switch(static_cast<ServerMessageId>(m_readBuffer[0]))
    {
    case ServerMessageId::ServerInfo:
      // Four bytes: the protocol version and the message size limit, a uint16 each.
      readExact(4, &ClientImpl::onLoginAccepted);
      return;
    case ServerMessageId::Failure:
      BOOST_LOG_TRIVIAL(error) << "Login failed";
      readExact(1, &ClientImpl::onFailureLength);
      return;
    case ServerMessageId::GhostState:
    case ServerMessageId::GhostStates:
      break;
    }
    BOOST_LOG_TRIVIAL(error) << "Got unexpected message type " << static_cast<int>(m_readBuffer[0]);
    endConversation();
  }

  void onLoginAccepted()
  {
    const auto protocol = loadLE<std::uint16_t>(m_readBuffer, 0);
    const auto limit = loadLE<std::uint16_t>(m_readBuffer, 2);
    BOOST_LOG_TRIVIAL(info) << "Connection established. Server protocol " << protocol << ", message size limit "
                            << limit;
    // From here on sendState queues states, and the read loop starts with the next message id.
    m_loggedIn = true;
    readExact(1, &ClientImpl::onMessageId);
  }

  void onMessageId()
  {
    // Each id fixes the size of the next read: 1 byte for a failure's length, 8 for a ghost id and
    // 1 for a list count. A second ServerInfo ends the conversation.
    switch(static_cast<ServerMessageId>(m_readBuffer[0]))
    {
    case ServerMessageId::ServerInfo:
      BOOST_LOG_TRIVIAL(error) << "received unexpected server info";
      endConversation();
      return;
    case ServerMessageId::Failure:
      readExact(1, &ClientImpl::onFailureLength);
      return;
    case ServerMessageId::GhostState:
      readExact(8, &ClientImpl::onStateId);
      return;
    case ServerMessageId::GhostStates:
      readExact(1, &ClientImpl::onStateListCount);
      return;
    }
    BOOST_LOG_TRIVIAL(error) << "received unexpected message id " << static_cast<int>(m_readBuffer[0]);
    endConversation();
  }

  void onFailureLength()
  {
    // The length byte just read decides how many bytes of text follow, from 0 to 255.
    readExact(m_readBuffer[0], &ClientImpl::onFailureMessage);
  }

  void onFailureMessage()
  {
    BOOST_LOG_TRIVIAL(error) << "received failure message from server: " << printable(m_readBuffer);
    readExact(1, &ClientImpl::onMessageId);
  }

  void onStateId()
  {
    // A single ghost state is an 8-byte id, then a 2-byte length, then that many bytes.
    m_currentGhostId = loadLE<std::uint64_t>(m_readBuffer, 0);
    readExact(2, &ClientImpl::onStateLength);
  }

  void onStateLength()
  {
    readExact(loadLE<std::uint16_t>(m_readBuffer, 0), &ClientImpl::onStateData);
  }

  void onStateData()
  {
    {
      const std::lock_guard lock{m_statesMutex};
      // A known ghost is updated in place. A new one is only added while fewer than
      // MaxRemoteGhosts are held, and the first ghost turned away is logged once.
      if(const auto it = m_states.find(m_currentGhostId); it != m_states.end())
        it->second.assign(m_readBuffer.begin(), m_readBuffer.end());
      else if(m_states.size() < MaxRemoteGhosts)
        m_states.emplace(m_currentGhostId, m_readBuffer);
      else if(!m_warnedAboutTooManyGhosts)
      {
        m_warnedAboutTooManyGhosts = true;
        BOOST_LOG_TRIVIAL(warning) << "ignoring states of ghosts beyond the first " << MaxRemoteGhosts;
      }
    }
    readExact(1, &ClientImpl::onMessageId);
  }

  void onStateListCount()
  {
    // A count of 0 means there are no ghosts and clears the held states. Otherwise each entry
    // starts with a 10-byte header: an 8-byte id and a 2-byte length.
    m_remainingStates = m_readBuffer[0];
    m_pendingStates.clear();
    if(m_remainingStates > 0)
    {
      readExact(10, &ClientImpl::onStateListEntryHeader);
      return;
    }
    {
      const std::lock_guard lock{m_statesMutex};
      m_states.clear();
    }
    readExact(1, &ClientImpl::onMessageId);
  }

  void onStateListEntryHeader()
  {
    m_currentGhostId = loadLE<std::uint64_t>(m_readBuffer, 0);
    readExact(loadLE<std::uint16_t>(m_readBuffer, 8), &ClientImpl::onStateListEntryData);
  }

  void onStateListEntryData()
  {
    // Entries collect in m_pendingStates and replace the held states in one step at the end, so
    // copyStates never sees half a list. A repeated id keeps its last record.
    m_pendingStates[m_currentGhostId] = m_readBuffer;
    if(--m_remainingStates > 0)
    {
      readExact(10, &ClientImpl::onStateListEntryHeader);
      return;
    }
    {
      const std::lock_guard lock{m_statesMutex};
      m_states.clear();
      // m_states is cleared before the swap, so m_pendingStates comes out empty for the next list.
      m_states.swap(m_pendingStates);
    }
    readExact(1, &ClientImpl::onMessageId);
  }

  // reading and writing

  // Reads exactly count bytes into m_readBuffer, then calls handler; a failure ends the conversation.
  void readExact(std::size_t count, Handler handler)
  {
    // Once the socket is closed the chain stops here, and the socket context runs out of work.
    if(!m_socket.is_open())
      return;
    // The buffer is sized to count before it is handed to the read, so the handler finds exactly
    // count bytes in it.
    m_readBuffer.resize(count);
    boost::asio::async_read(m_socket, boost::asio::buffer(m_readBuffer),
      [this, count, handler](const boost::system::error_code& ec, std::size_t received)
      {
        if(ec)
        {
          BOOST_LOG_TRIVIAL(error) << "read failed: " << ec.message();
          endConversation();
          return;
        }
        if(received < count)
        {
          BOOST_LOG_TRIVIAL(error) << "read failed: wanted " << count << " bytes, got " << received;
          endConversation();
          return;
        }
        (this->*handler)();
      });
  }

  // Writes what sendState queued; runs until the queue is empty.
  void startStateWrite()
  {
    {
      // Takes everything queued so far; meanwhile sendState appends to the emptied m_sendBuffer.
      const std::lock_guard lock{m_sendMutex};
      m_writeBuffer.clear();
      m_writeBuffer.swap(m_sendBuffer);
      // m_writing is cleared under the same lock that sendState checks it under, so a state queued
      // just after this still starts a new write.
      if(m_writeBuffer.empty() || !m_socket.is_open())
      {
        m_writing = false;
        return;
      }
    }
    boost::asio::async_write(m_socket, boost::asio::buffer(m_writeBuffer),
      [this](const boost::system::error_code& ec, std::size_t)
      {
        if(ec)
        {
          BOOST_LOG_TRIVIAL(error) << "Failed to send data: " << ec.message();
          BOOST_LOG_TRIVIAL(error) << "send state failed";
          endConversation();
          return;
        }
        startStateWrite();
      });
  }

  // Ends the conversation for good: no more states are sent, pending operations are cancelled.
  void endConversation()
  {
    // Closing the socket cancels its pending read and write. Their handlers then see an error and
    // call this again, which finds the socket already closed.
    m_loggedIn = false;
    closeSocket();
  }

  // Resolution runs on a context of its own so that run can finish it before the socket context
  // starts.
  boost::asio::io_context m_resolveContext;
  tcp::resolver m_resolver{m_resolveContext};
  boost::asio::io_context m_socketContext;
  tcp::socket m_socket{m_socketContext};

  // Set once the server accepted the login; cleared for good when the conversation ends.
  std::atomic<bool> m_loggedIn{false};

  // Guards m_sendBuffer and m_writing between the main thread and the network thread.
  std::mutex m_sendMutex;
  // Messages queued by sendState, not yet handed to the socket.
  std::vector<std::uint8_t> m_sendBuffer;
  // A state write is queued or in progress on the network thread.
  bool m_writing = false;
  // The bytes of the write in progress; network thread only.
  std::vector<std::uint8_t> m_writeBuffer;

  // Network thread only.
  std::vector<std::uint8_t> m_readBuffer;
  std::uint64_t m_currentGhostId = 0;
  std::uint16_t m_remainingStates = 0;
  States m_pendingStates;
  bool m_warnedAboutTooManyGhosts = false;

  mutable std::mutex m_statesMutex;
  States m_states;

  // State messages queued since the last Mark; under m_sendMutex.
  std::uint16_t m_stateMessageCount = 0;

  // Fixed in the constructor and only read after that, from both threads.
  const NetworkConfig m_networkConfig;
  const std::string m_gameflowId;
  const std::string m_levelName;
  std::string m_joinPath;
};

WispenCoopClient::WispenCoopClient(std::string gameflowId, std::string levelName)
    : WispenCoopClient{loadSettings(), std::move(gameflowId), std::move(levelName)}
{
}

WispenCoopClient::WispenCoopClient(std::optional<NetworkConfig> config, std::string gameflowId, std::string levelName)
    : m_impl{std::make_unique<ClientImpl>(std::move(config), std::move(gameflowId), std::move(levelName))}
{
}

WispenCoopClient::~WispenCoopClient()
{
  // Stops both contexts before the join so that run returns. The socket is closed only after the
  // join, when no handler can use it.
  m_impl->stop();
  if(m_thread.joinable())
    m_thread.join();
  m_impl->closeSocket();
}

void WispenCoopClient::start()
{
  gsl_Expects(!m_thread.joinable());
  // The thread uses the raw pointer, and the destructor joins the thread before m_impl is
  // destroyed.
  m_thread = std::thread{[impl = m_impl.get()]()
    {
      const core::ThreadSignalStack signalStack;
      impl->run();
    }};
}

void WispenCoopClient::sendState(const std::vector<std::uint8_t>& frame)
{
  m_impl->sendState(frame);
}

WispenCoopClient::States WispenCoopClient::getStates() const
{
  const std::lock_guard lock{m_mutex};
  return m_impl->copyStates();
}
} // namespace network
