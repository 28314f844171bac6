// A scripted co-op server on the loopback interface for the client tests.
//
// It runs on the test's own thread: every operation waits for the client only as long as the client takes, and throws
// std::runtime_error when the client has not done its part after minutes, so a faulty client fails a test instead of
// hanging it, and a slow machine fails none.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace networktest
{
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// A watchdog only: what the client does is waited for until it is done, and only a client that never does it waits
// this long.
inline constexpr auto Patience = 2min;

// Polls condition until it holds or the time runs out; returns its last answer.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = Patience)
{
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while(!condition())
  {
    if(std::chrono::steady_clock::now() >= deadline)
      return condition();
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Message builders (little-endian, as the protocol has it).
class Message
{
public:
  explicit Message(std::uint8_t id) : m_bytes{id}
  {
  }
  Message& u8(std::uint8_t v)
  {
    m_bytes.push_back(v);
    return *this;
  }
  Message& u16(std::uint16_t v)
  {
    return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8));
  }
  Message& u64(std::uint64_t v)
  {
    for(int i = 0; i < 8; ++i)
      u8(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Message& string(const std::string& text)
  {
    u8(static_cast<std::uint8_t>(text.size()));
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    return *this;
  }
  Message& blob(const Bytes& bytes)
  {
    u16(static_cast<std::uint16_t>(bytes.size()));
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
  [[nodiscard]] const Bytes& bytes() const
  {
    return m_bytes;
  }

private:
  Bytes m_bytes;
};

inline Message serverInfo(std::uint16_t protocol, std::uint16_t limit)
{
  return Message{0}.u16(protocol).u16(limit);
}
inline Message failure(const std::string& text)
{
  return Message{1}.string(text);
}
inline Message ghostState(std::uint64_t id, const Bytes& record)
{
  return Message{2}.u64(id).blob(record);
}

class TestServer
{
public:
  TestServer() : m_acceptor{m_io, {boost::asio::ip::address_v4::loopback(), 0}}
  {
  }

  [[nodiscard]] std::uint16_t port() const
  {
    return m_acceptor.local_endpoint().port();
  }
  // The "socket" setting that reaches this server.
  [[nodiscard]] std::string address() const
  {
    return "127.0.0.1:" + std::to_string(port());
  }

  // Accepts the client's connection; false when none arrives in time.
  bool accept(std::chrono::milliseconds timeout = Patience)
  {
    bool done = false;
    boost::system::error_code error;
    m_acceptor.async_accept(m_socket,
      [&](const boost::system::error_code& ec)
      {
        done = true;
        error = ec;
      });
    if(!runUntilDone(done, timeout))
    {
      m_acceptor.cancel();
      drain();
      return false;
    }
    if(error)
      throw std::runtime_error{"accept failed: " + error.message()};
    m_socket.set_option(boost::asio::ip::tcp::no_delay{true});
    return true;
  }

  // Reads exactly count bytes from the client.
  Bytes read(std::size_t count)
  {
    Bytes bytes(count);
    bool done = false;
    boost::system::error_code error;
    boost::asio::async_read(m_socket, boost::asio::buffer(bytes),
      [&](const boost::system::error_code& ec, std::size_t)
      {
        done = true;
        error = ec;
      });
    if(!runUntilDone(done, Patience))
    {
      m_socket.cancel();
      drain();
      throw std::runtime_error{"timed out reading " + std::to_string(count) + " bytes"};
    }
    if(error)
      throw std::runtime_error{"reading " + std::to_string(count) + " bytes failed: " + error.message()};
    return bytes;
  }

  std::uint8_t readU8()
  {
    return read(1)[0];
  }
  std::uint16_t readU16()
  {
    const auto b = read(2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  }
  std::string readString()
  {
    const auto b = read(readU8());
    return {b.begin(), b.end()};
  }
  Bytes readBlob()
  {
    return read(readU16());
  }

  // True when the client closes the connection without sending anything more.
  bool readsEndOfStream()
  {
    std::uint8_t byte = 0;
    bool done = false;
    boost::system::error_code error;
    std::size_t received = 0;
    boost::asio::async_read(m_socket, boost::asio::buffer(&byte, 1),
      [&](const boost::system::error_code& ec, std::size_t n)
      {
        done = true;
        error = ec;
        received = n;
      });
    if(!runUntilDone(done, Patience))
    {
      m_socket.cancel();
      drain();
      return false;
    }
    return received == 0 && error == boost::asio::error::eof;
  }

  void send(const Bytes& bytes)
  {
    boost::asio::write(m_socket, boost::asio::buffer(bytes));
  }
  void send(const Message& message)
  {
    send(message.bytes());
  }
  // One byte per TCP segment, with pauses, so the client sees every field arrive in pieces.
  void sendByteByByte(const Message& message)
  {
    for(const auto byte : message.bytes())
    {
      send(Bytes{byte});
      std::this_thread::sleep_for(1ms);
    }
  }

  // Closes the sending side only: the client reads the end of the stream after what was sent, and the server can
  // still see it hang up.
  void finishSending()
  {
    boost::system::error_code ignored;
    m_socket.shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
  }

  void close()
  {
    boost::system::error_code ignored;
    m_socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    m_socket.close(ignored);
  }

  // Stops listening: connections to the port are refused from now on.
  void stopListening()
  {
    m_acceptor.close();
  }

  // Bytes the kernel holds for the server's socket but the server has not read.
  void setReceiveBuffer(int bytes)
  {
    m_socket.set_option(boost::asio::socket_base::receive_buffer_size{bytes});
  }

private:
  bool runUntilDone(const bool& done, std::chrono::milliseconds timeout)
  {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    m_io.restart();
    while(!done && std::chrono::steady_clock::now() < deadline)
    {
      m_io.run_for(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
      m_io.restart();
    }
    return done;
  }

  // Lets cancelled operations complete so their handlers never see dead locals.
  void drain()
  {
    m_io.restart();
    m_io.run();
  }

  boost::asio::io_context m_io;
  boost::asio::ip::tcp::acceptor m_acceptor;
  boost::asio::ip::tcp::socket m_socket{m_io};
};
} // namespace networktest
