/*
 * Checks the byte layout written by the network protocol's writers and read by the length-prefixed
 * string reader. Writers append to an existing ByteBuffer, and tests seed it with a marker byte to
 * show that earlier content stays. A field too long for its length prefix throws and leaves the
 * buffer unchanged. Strings carry a one-byte length, and blobs a two-byte little-endian length.
 */
#include "network/protocol.h"
#include "support/logcapture.h"

#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <string>

using network::ByteBuffer;

namespace
{
// Raw bytes of the text, with no length prefix.
ByteBuffer bytesOf(const std::string& text)
{
  return {text.begin(), text.end()};
}

ByteBuffer concat(std::initializer_list<ByteBuffer> parts)
{
  ByteBuffer all;
  for(const auto& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}
} // namespace

TEST(Protocol, LoginMessage)
{
  const std::string token = "0123456789abcdef0123456789abcdef";
  const std::string joinPath = "fedcba9876543210fedcba9876543210/qx1/LEVEL1";
  ByteBuffer buffer;
  network::writeLoginMessage(buffer, "A", token, joinPath);
  // The layout is a leading 0x00, then each string with its one-byte length: 1 for "A", 32 for the
  // token and 43 for the join path.
  EXPECT_EQ(buffer, concat({{0x00, 0x01, 0x41, 32}, bytesOf(token), {43}, bytesOf(joinPath)}));
}

TEST(Protocol, StateAndMarkMessagesAppend)
{
  ByteBuffer buffer{0x99};
  const ByteBuffer record(300, 0x5a);
  network::writeStateMessage(buffer, record);
  network::writeMarkMessage(buffer);
  ASSERT_EQ(buffer.size(), 1u + 3u + 300u + 1u);
  // The state message starts with 0x01, then its length 300 = 0x012c, written low byte first as
  // 0x2c, 0x01.
  EXPECT_EQ((ByteBuffer{buffer.begin(), buffer.begin() + 4}), (ByteBuffer{0x99, 0x01, 0x2c, 0x01}));
  EXPECT_EQ(buffer[4], 0x5a);
  // The mark message is the single byte 0x02.
  EXPECT_EQ(buffer.back(), 0x02);

  ByteBuffer empty;
  network::writeStateMessage(empty, {});
  // An empty record still gets its two-byte zero length.
  EXPECT_EQ(empty, (ByteBuffer{0x01, 0x00, 0x00}));
}

TEST(Protocol, FieldsThatDoNotFitAppendNothing)
{
  ByteBuffer buffer{0x77};

  network::writeBlob(buffer, ByteBuffer(65535, 1));
  EXPECT_EQ(buffer.size(), 1u + 2u + 65535u);
  // 65535 is the largest two-byte length, written as 0xff 0xff.
  EXPECT_EQ(buffer[1], 0xff);
  EXPECT_EQ(buffer[2], 0xff);

  buffer = {0x77};
  EXPECT_THROW(network::writeBlob(buffer, ByteBuffer(65536, 1)), gsl_lite::narrowing_error);
  EXPECT_THROW(network::writeStateMessage(buffer, ByteBuffer(65536, 1)), gsl_lite::narrowing_error);
  // The throw happens before anything is appended, so only the marker remains.
  EXPECT_EQ(buffer, ByteBuffer{0x77});

  network::writeString(buffer, std::string(255, 'x'));
  EXPECT_EQ(buffer.size(), 1u + 1u + 255u);
  EXPECT_EQ(buffer[1], 255);

  buffer = {0x77};
  const testsupport::LogCapture log;
  // A string of 256 bytes fails a precondition (fail_fast) rather than a narrowing; a login
  // message fails the same way for a 256-byte join path.
  EXPECT_THROW(network::writeString(buffer, std::string(256, 'x')), gsl_lite::fail_fast);
  EXPECT_THROW(network::writeLoginMessage(buffer, "A", "t", std::string(256, 'p')), gsl_lite::fail_fast);
  EXPECT_EQ(buffer, ByteBuffer{0x77});
}

TEST(Protocol, ReadLengthPrefixed)
{
  struct Case
  {
    const char* name;
    std::string input;
    const char* expected; // null: fails
    const char* error = "";
  };
  // A length byte of 3 before "abcdef" yields "abc" and leaves the rest in the stream.
  const Case cases[] = {
    {"text", std::string{"\x03"} + "abcdef", "abc"},
    {"empty", std::string(1, '\0') + "x", ""},
    {"UTF-8 bytes as they are", "\x02\xc3\x9c", "\xc3\x9c"},
    {"no length byte", "", nullptr, "String field ends before its length byte"},
    {"ends early",
      "\x05"
      "ab",
      nullptr, "String field ends early: wanted 5 bytes, got 2"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::istringstream stream{c.input};
    if(c.expected != nullptr)
    {
      EXPECT_EQ(network::readLengthPrefixed(stream), c.expected);
      continue;
    }
    try
    {
      (void)network::readLengthPrefixed(stream);
      ADD_FAILURE() << "no exception";
    }
    catch(const std::runtime_error& e)
    {
      EXPECT_STREQ(e.what(), c.error);
    }
  }

  // Fields back to back: each read consumes exactly its length byte plus that many bytes.
  std::istringstream twoFields{std::string{"\x02"} + "ab" + "\x01" + "c"};
  EXPECT_EQ(network::readLengthPrefixed(twoFields), "ab");
  EXPECT_EQ(network::readLengthPrefixed(twoFields), "c");
}
