// The co-op ghost server's wire protocol: message ids, field encodings and the client's message writers.
//
// The TCP stream is a plain sequence of messages without outer framing. Every message starts with a one-byte id;
// integers are unsigned little-endian (uint8, uint16, uint64); a string is a uint8 length and that many bytes, a blob
// a uint16 length and that many bytes.
//
// Client messages:  Login 0 (string user name, string auth token, string join path) | State 1 (blob state record)
//                   | Mark 2
// Server messages:  ServerInfo 0 (uint16 protocol version, uint16 message size limit) | Failure 1 (string text)
//                   | GhostState 2 (uint64 ghost id, blob state record)
//                   | GhostStates 3 (uint8 count, then count times: uint64 ghost id, blob state record)
//
// A state record is one ghost frame in the ghost file encoding, the sender's colour as 3 bytes (red, green, blue)
// and the sender's user name as a string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace network
{
enum class ClientMessageId : std::uint8_t
{
  Login = 0,
  State = 1,
  Mark = 2,
};

enum class ServerMessageId : std::uint8_t
{
  ServerInfo = 0,
  Failure = 1,
  GhostState = 2,
  GhostStates = 3,
};

using ByteBuffer = std::vector<std::uint8_t>;

// Longest text a string field carries, in bytes.
inline constexpr std::size_t MaxStringSize = 255;
// Longest blob, in bytes.
inline constexpr std::size_t MaxBlobSize = 65535;
// A Mark goes out behind every this many State messages.
inline constexpr std::uint16_t StatesPerMark = 150;

// Appends a string field. The text must fit (at most MaxStringSize bytes): a longer one is a contract failure and
// nothing is appended, so a length byte never differs from the bytes that follow.
void writeString(ByteBuffer& buffer, std::string_view text);
// Appends a blob field; more than MaxBlobSize bytes throws gsl_lite::narrowing_error and appends nothing.
void writeBlob(ByteBuffer& buffer, std::span<const std::uint8_t> bytes);

// Each appends one whole message or, on failure, nothing.
void writeLoginMessage(
  ByteBuffer& buffer, std::string_view userName, std::string_view authToken, std::string_view joinPath);
void writeStateMessage(ByteBuffer& buffer, std::span<const std::uint8_t> stateRecord);
void writeMarkMessage(ByteBuffer& buffer);

// Reads a string field: a length byte, then exactly that many bytes (carried as they are). A field that ends early
// throws std::runtime_error; the stream is then in a failed state.
[[nodiscard]] std::string readLengthPrefixed(std::istream& stream);
} // namespace network
