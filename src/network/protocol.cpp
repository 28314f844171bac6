/*
 * Encodes the client's messages into a byte buffer and reads string fields back, in the wire
 * format the header lays out. Each writer checks its sizes before it appends anything, so a
 * failure leaves the buffer as it was.
 */
#include "network/protocol.h"

#include <boost/throw_exception.hpp>
#include <gsl/gsl-lite.hpp>
#include <istream>
#include <stdexcept>

namespace network
{
namespace
{
void appendId(ByteBuffer& buffer, ClientMessageId id)
{
  buffer.push_back(static_cast<std::uint8_t>(id));
}
} // namespace

void writeString(ByteBuffer& buffer, std::string_view text)
{
  gsl_Expects(text.size() <= MaxStringSize);
  buffer.push_back(static_cast<std::uint8_t>(text.size()));
  buffer.insert(buffer.end(), text.begin(), text.end());
}

void writeBlob(ByteBuffer& buffer, std::span<const std::uint8_t> bytes)
{
  // Throws before any byte is appended when the size is over 65535. The length goes low byte
  // first, so 300 bytes give 0x2c, 0x01.
  const auto size = gsl_lite::narrow<std::uint16_t>(bytes.size());
  buffer.push_back(static_cast<std::uint8_t>(size & 0xffu));
  buffer.push_back(static_cast<std::uint8_t>(size >> 8));
  buffer.insert(buffer.end(), bytes.begin(), bytes.end());
}

void writeLoginMessage(
  ByteBuffer& buffer, std::string_view userName, std::string_view authToken, std::string_view joinPath)
{
  // All three fields are checked before the id is written, so a failing field never leaves half a
  // message.
  gsl_Expects(
    userName.size() <= MaxStringSize && authToken.size() <= MaxStringSize && joinPath.size() <= MaxStringSize);
  appendId(buffer, ClientMessageId::Login);
  writeString(buffer, userName);
  writeString(buffer, authToken);
  writeString(buffer, joinPath);
}

void writeStateMessage(ByteBuffer& buffer, std::span<const std::uint8_t> stateRecord)
{
  (void)gsl_lite::narrow<std::uint16_t>(stateRecord.size());
  appendId(buffer, ClientMessageId::State);
  writeBlob(buffer, stateRecord);
}

void writeMarkMessage(ByteBuffer& buffer)
{
  appendId(buffer, ClientMessageId::Mark);
}

std::string readLengthPrefixed(std::istream& stream)
{
  char length = 0;
  stream.read(&length, 1);
  if(stream.gcount() != 1)
    BOOST_THROW_EXCEPTION(std::runtime_error{"String field ends before its length byte"});

  // The length goes through uint8_t so that a length byte of 200 stays 200 and does not become a
  // negative char.
  std::string text(static_cast<std::uint8_t>(length), '\0');
  stream.read(text.data(), static_cast<std::streamsize>(text.size()));
  if(gsl_lite::narrow<std::size_t>(stream.gcount()) != text.size())
    BOOST_THROW_EXCEPTION(std::runtime_error{"String field ends early: wanted " + std::to_string(text.size()) +
                                             " bytes, got " + std::to_string(stream.gcount())});
  return text;
}
} // namespace network
