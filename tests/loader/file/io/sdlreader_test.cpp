/*
 * Checks SDLReader, the loader's little-endian reader over bytes held in memory, loaded from a
 * file, or inflated from a zlib stream. Reads advance a position that seek and skip also move, and
 * each read checks what remains before it touches memory. A failure throws std::runtime_error
 * whose throw site, recovered with core::throwSite, names the reading function. SampleLayout and
 * SampleRecord exercise the plain-record path, where packed file layouts are read in bulk and
 * converted by a callback; the file tests count allocations and check named pipes.
 */
#include "core/exceptions.h"
#include "core/quoted.h"
#include "loader/file/io/sdlreader.h"
#include "support/allocationcount.h"
#include "support/levelfile/writer.h"
#include "support/logcapture.h"
#include "support/namedpipe.h"
#include "support/tempdir.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <numeric>
#include <string>

using loader::file::io::SDLReader;
using testsupport::levelfile::Writer;

namespace
{
SDLReader readerOf(std::vector<uint8_t> bytes)
{
  return SDLReader{std::move(bytes)};
}

// The message and the function named in the throw site of a failing call.
std::pair<std::string, std::string> failureOf(const std::function<void()>& call)
{
  try
  {
    call();
  }
  catch(const std::runtime_error& e)
  {
    const auto site = core::throwSite(e);
    return {e.what(), site.has_value() ? site->function : std::string{"<no site>"}};
  }
  return {"<no error>", ""};
}

// A plain file record of 7 bytes.
struct SampleLayout
{
  loader::file::io::LittleEndian<uint16_t> word;
  loader::file::io::LittleEndian<int32_t> number;
  uint8_t byte;
};
// The layout is copied straight from the bytes, so it must have no padding: 2 + 4 + 1 bytes.
static_assert(sizeof(SampleLayout) == 7);

struct SampleRecord
{
  uint32_t word = 0;
  int64_t number = 0;
  // byte starts at -1, which no uint8_t converts to, so a record left unconverted can be told
  // apart.
  int byte = -1;
};

void convertSample(const SampleLayout& layout, SampleRecord& record)
{
  record.word = layout.word.get();
  record.number = layout.number.get();
  record.byte = layout.byte;
}

std::vector<uint8_t> iota(std::size_t n)
{
  // Bytes run 1, 2, ... n, wrapping after 255 because the type is uint8_t; iota(8) is 1 to 8.
  std::vector<uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), uint8_t{1});
  return bytes;
}
} // namespace

TEST(SDLReader, ValuesAreAssembledLittleEndian)
{
  // 0xFE is 254 unsigned and -2 signed. 34 12 gives 0x1234, 00 80 gives 0x8000, which is -32768,
  // and four FF bytes give -1. 00 00 C0 3F is 0x3FC00000, the float 1.5. The 18 bytes end exactly
  // at size().
  auto r = readerOf(
    {0xFE, 0xFE, 0x34, 0x12, 0x00, 0x80, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F});
  EXPECT_EQ(r.read<uint8_t>(), 0xFE);
  EXPECT_EQ(r.read<int8_t>(), -2);
  EXPECT_EQ(r.read<uint16_t>(), 0x1234);
  EXPECT_EQ(r.read<int16_t>(), -32768);
  EXPECT_EQ(r.read<uint32_t>(), 0x12345678u);
  EXPECT_EQ(r.read<int32_t>(), -1);
  EXPECT_EQ(r.read<float>(), 1.5f);
  EXPECT_EQ(r.tell(), r.size());
  EXPECT_EQ(r.remaining(), 0u);
}

TEST(SDLReader, ShortReadsThrowFromTheirSite)
{
  struct Case
  {
    const char* name;
    std::size_t available;
    std::function<void(SDLReader&)> read;
    const char* site;
  };
  // Each case has fewer bytes than its read needs. The record-vector case fails inside its element
  // callback on the second uint16_t, so the site is read rather than readVector. Two 7-byte plain
  // records need 14 bytes and get 13.
  const Case cases[] = {
    {"u32 with 3 left", 3, [](SDLReader& r) { (void)r.read<uint32_t>(); }, "read"},
    {"u16 with 1 left", 1, [](SDLReader& r) { (void)r.read<int16_t>(); }, "read"},
    {"u8 at the end", 0, [](SDLReader& r) { (void)r.read<uint8_t>(); }, "read"},
    {"float with 2 left", 2, [](SDLReader& r) { (void)r.read<float>(); }, "read"},
    {"raw bytes", 9,
      [](SDLReader& r)
      {
        uint8_t buffer[10];
        r.readBytes(buffer, 10);
      },
      "readBytes"},
    {"byte vector", 9,
      [](SDLReader& r)
      {
        std::vector<uint8_t> v;
        r.readBytes(v, 10);
      },
      "readBytes"},
    {"value vector", 7,
      [](SDLReader& r)
      {
        std::vector<uint16_t> v;
        r.readVector(v, 4);
      },
      "readVector"},
    {"record vector", 3,
      [](SDLReader& r)
      {
        std::vector<uint32_t> v;
        r.readVector(v, 2, [](SDLReader& s) { return s.read<uint16_t>() + 0u; });
      },
      "read"},
    {"plain record", 6, [](SDLReader& r) { (void)r.readRecord<SampleLayout>(); }, "readRecord"},
    {"plain records", 13,
      [](SDLReader& r)
      {
        std::vector<SampleRecord> v;
        r.readRecords<SampleLayout>(v, 2, &convertSample);
      },
      "readRecords"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    auto r = readerOf(iota(c.available));
    const auto [message, site] = failureOf([&] { c.read(r); });
    EXPECT_EQ(message, "EOF unexpectedly reached");
    // A substring match, since the recorded function text may carry qualification around the name.
    EXPECT_NE(site.find(c.site), std::string::npos) << site;
  }
}

TEST(SDLReader, ReadingTheLastBytesExactlySucceeds)
{
  auto r = readerOf(iota(8));
  std::vector<uint8_t> head;
  r.readBytes(head, 4);
  EXPECT_EQ(head, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(r.read<uint32_t>(), 0x08070605u);
  // Reading zero bytes at the end succeeds and, since it replaces the vector's contents, leaves
  // the vector empty.
  EXPECT_NO_THROW(r.readBytes(head, 0));
  EXPECT_TRUE(head.empty());
}

TEST(SDLReader, PositionSizeSeekAndSkip)
{
  auto r = readerOf(iota(10));
  r.seek(3);
  EXPECT_EQ(r.size(), 10u);
  EXPECT_EQ(r.tell(), 3u);
  // seek is absolute and skip relative: 3 + 4 is offset 7, whose byte iota made 8.
  r.skip(4);
  EXPECT_EQ(r.read<uint8_t>(), 8);
  r.seek(0);
  EXPECT_EQ(r.read<uint8_t>(), 1);

  // Seeking or skipping past the end is allowed; the next read fails.
  r.seek(11);
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_THROW((void)r.read<uint8_t>(), std::runtime_error);
  r.seek(2);
  // skip(SIZE_MAX) from offset 2 must not wrap back into range; the next read still fails.
  r.skip(SIZE_MAX);
  EXPECT_THROW((void)r.read<uint8_t>(), std::runtime_error);
}

TEST(SDLReader, VectorsReplaceOrAppend)
{
  Writer w;
  w.u16(1).u16(2).u16(3).i32(-5).i32(6);
  auto r = readerOf(w.take());
  const auto readI32 = [](SDLReader& s)
  {
    return s.read<int32_t>();
  };

  std::vector<uint16_t> words{9, 9, 9, 9};
  // readVector replaces the contents, so a count of 0 clears the vector without moving the
  // position. appendVector keeps the existing 7.
  r.readVector(words, 0);
  EXPECT_TRUE(words.empty());
  EXPECT_EQ(r.tell(), 0u);
  r.readVector(words, 3);
  EXPECT_EQ(words, (std::vector<uint16_t>{1, 2, 3}));

  std::vector<int32_t> records{7};
  r.appendVector(records, 1, readI32);
  EXPECT_EQ(records, (std::vector<int32_t>{7, -5}));
  r.readVector(records, 1, readI32);
  EXPECT_EQ(records, (std::vector<int32_t>{6}));
}

TEST(SDLReader, PlainRecordsAreCopiedAndConvertedInBulk)
{
  Writer w;
  // Two 7-byte records and a lone 0xAA. The first record is 0xFFFE, -3, 7 and the second is 2,
  // 0x12345678, 0xFF, so 14 bytes are consumed and readRecords replaces the 5 default records with
  // 2.
  w.u16(0xFFFE).i32(-3).u8(7).u16(2).i32(0x12345678).u8(0xFF).u8(0xAA);
  auto r = readerOf(w.take());

  std::vector<SampleRecord> records(5);
  r.readRecords<SampleLayout>(records, 2, &convertSample);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].word, 0xFFFEu);
  EXPECT_EQ(records[0].number, -3);
  EXPECT_EQ(records[0].byte, 7);
  EXPECT_EQ(records[1].word, 2u);
  EXPECT_EQ(records[1].number, 0x12345678);
  EXPECT_EQ(records[1].byte, 0xFF);
  EXPECT_EQ(r.tell(), 14u);

  // A list that does not fit fails before reading any of it; so does a single record.
  r.seek(0);
  // Three records need 21 of the 15 bytes; the whole list is checked first, the vector is left
  // empty and the position stays 0.
  EXPECT_THROW(r.readRecords<SampleLayout>(records, 3, &convertSample), std::runtime_error);
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(r.tell(), 0u);
  r.seek(9);
  // Six bytes remain at offset 9, one short of a record, and the position stays put; readRecord
  // returns the raw layout, hence the get() on its field.
  EXPECT_THROW((void)r.readRecord<SampleLayout>(), std::runtime_error);
  EXPECT_EQ(r.tell(), 9u);
  r.seek(7);
  EXPECT_EQ(r.readRecord<SampleLayout>().number.get(), 0x12345678);
  EXPECT_EQ(r.read<uint8_t>(), 0xAA);
}

TEST(SDLReader, CorruptCountsDoNotAllocate)
{
  // Counts read from a corrupt file ask for gigabytes; a section that cannot
  // fit into what is left fails before any memory is reserved for it.
  struct Huge
  {
    uint8_t payload[4096];
  };
  auto r = readerOf(iota(64));

  // 0xFFFFFFFF and SIZE_MAX / 2 counts of 4-byte values exceed the 64 bytes left; SIZE_MAX / 2
  // times 4 does not even fit size_t, and neither count may grow capacity.
  std::vector<uint32_t> words;
  EXPECT_THROW(r.readVector(words, 0xFFFFFFFFu), std::runtime_error);
  EXPECT_EQ(words.capacity(), 0u);
  EXPECT_THROW(r.readVector(words, SIZE_MAX / 2), std::runtime_error);
  EXPECT_EQ(words.capacity(), 0u);

  std::vector<uint8_t> bytes;
  EXPECT_THROW(r.readBytes(bytes, 0xFFFFFFFFu), std::runtime_error);
  EXPECT_EQ(bytes.capacity(), 0u);

  std::vector<SampleRecord> samples;
  EXPECT_THROW(r.readRecords<SampleLayout>(samples, 0xFFFFFFFFu, &convertSample), std::runtime_error);
  EXPECT_EQ(samples.capacity(), 0u);

  // Each Huge is 4096 bytes but its callback reads one byte, so the count is what is weighed
  // against the bytes left: 65 elements cannot come from 64 bytes, while 64 elements read every
  // byte.
  std::vector<Huge> records;
  const auto readHuge = [](SDLReader& s)
  {
    return Huge{{s.read<uint8_t>()}};
  };
  EXPECT_THROW(r.readVector(records, 65, readHuge), std::runtime_error);
  EXPECT_EQ(records.capacity(), 0u);
  // A count that the bytes can hold reserves no more than they could fill.
  r.readVector(records, 64, readHuge);
  EXPECT_EQ(records.size(), 64u);
  EXPECT_EQ(r.tell(), 64u);
}

TEST(SDLReader, ByteCountBeyondTheStreamRangeIsANarrowingError)
{
  auto r = readerOf(iota(4));
  uint8_t buffer[4];
  // A count of SIZE_MAX raises gsl_lite::narrowing_error rather than the end-of-data error.
  EXPECT_THROW(r.readBytes(buffer, SIZE_MAX), gsl_lite::narrowing_error);
}

TEST(SDLReader, FileMode)
{
  const auto dir = testsupport::freshTempDir("sdlreader_filemode");
  Writer w;
  // A 4-byte value and three text bytes, 7 in all.
  w.u32(0x20).text("abc");
  w.save(dir / "level.phd");

  SDLReader file{dir / "level.phd"};
  ASSERT_FALSE(file.bad());
  EXPECT_EQ(file.size(), 7u);
  EXPECT_EQ(file.read<uint32_t>(), 0x20u);
  std::vector<uint8_t> rest;
  file.readBytes(rest, 3);
  EXPECT_EQ(std::string(rest.begin(), rest.end()), "abc");

  Writer{}.save(dir / "empty.phd");
  SDLReader empty{dir / "empty.phd"};
  // An empty file opens without error; a missing path and a directory both report bad().
  EXPECT_FALSE(empty.bad());
  EXPECT_EQ(empty.size(), 0u);

  EXPECT_TRUE(SDLReader{dir / "missing.phd"}.bad());
  EXPECT_TRUE(SDLReader{dir}.bad());

  // a named pipe under a level's (or "MAIN.SFX"'s) name is told, never waited on
  testsupport::makeNamedPipe(dir / "pipe.phd");
  // The constructor must return bad() for the pipe without waiting on it, which the watchdog's
  // fired() checks, and must log the reason.
  const testsupport::PipeWatchdog watchdog{{dir / "pipe.phd"}};
  testsupport::LogCapture log;
  EXPECT_TRUE(SDLReader{dir / "pipe.phd"}.bad());
  EXPECT_FALSE(watchdog.fired()) << "waited on the named pipe";
  EXPECT_TRUE(
    log.contains("Cannot read " + core::quoted(dir / "pipe.phd") + ": it is a named pipe, not a regular file"));
}

TEST(SDLReader, AFileIsReadIntoTheBytesKeptAndNoOtherBuffer)
{
  const auto dir = testsupport::freshTempDir("sdlreader_filemode");
  // 2 MiB plus 5 bytes of wrapping iota content.
  const auto content = iota(2 * 1024 * 1024 + 5);
  Writer w;
  w.bytes(content);
  const auto path = dir / "level.phd";
  w.save(path);

  const auto before = testsupport::allocationCount();
  SDLReader file{path};
  // Construction must make exactly one allocation, the buffer the reader keeps, so the file is
  // read straight into it.
  EXPECT_EQ(testsupport::allocationCount() - before, 1u) << "the bytes kept and nothing besides";
  ASSERT_FALSE(file.bad());
  std::vector<uint8_t> read;
  file.readBytes(read, file.size());
  EXPECT_EQ(read, content);
}

TEST(SDLReader, Decompress)
{
  const auto payload = iota(1000);
  const auto stream = testsupport::levelfile::zlibCompress(payload);
  // The truncated copy keeps the first half of the stream; flipping byte 2 alters the first byte
  // after the 2-byte zlib header.
  auto truncated = stream;
  truncated.resize(stream.size() / 2);
  auto corrupt = stream;
  corrupt[2] ^= 0xFF;

  struct Case
  {
    const char* name;
    std::vector<uint8_t> compressed;
    std::size_t announced;
    const char* error;
  };
  // An announced size larger than the inflated data, even 100 MiB, gives "Decompressed size
  // mismatch". A smaller or zero size gives "Decompression failed" because the data does not fit.
  // 0xFFFFFFFF fails the same way instead of being compared.
  const Case cases[] = {
    {"exact", stream, payload.size(), nullptr},
    {"announced larger", stream, payload.size() + 1, "Decompressed size mismatch"},
    {"announced far larger", stream, 100 * 1024 * 1024, "Decompressed size mismatch"},
    {"announced smaller", stream, payload.size() - 1, "Decompression failed"},
    {"announced zero", stream, 0, "Decompression failed"},
    {"empty input", {}, payload.size(), "Decompression failed"},
    {"truncated stream", truncated, payload.size(), "Decompression failed"},
    {"corrupt data", corrupt, payload.size(), "Decompression failed"},
    {"not zlib", iota(32), payload.size(), "Decompression failed"},
    {"beyond any level's size", stream, 0xFFFFFFFFu, "Decompression failed"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    if(c.error == nullptr)
    {
      // A successful decompress yields a reader at position 0 holding exactly the payload.
      auto r = SDLReader::decompress(c.compressed, c.announced);
      EXPECT_FALSE(r.bad());
      EXPECT_EQ(r.tell(), 0u);
      std::vector<uint8_t> inflated;
      r.readBytes(inflated, r.size());
      EXPECT_EQ(inflated, payload);
      continue;
    }
    const auto [message, site] = failureOf([&] { (void)SDLReader::decompress(c.compressed, c.announced); });
    EXPECT_EQ(message, c.error);
    EXPECT_NE(site.find("decompress"), std::string::npos) << site;
  }

  const std::vector<uint8_t> nothing;
  // A compressed empty input announced as 0 bytes is valid and gives an empty reader.
  EXPECT_EQ(SDLReader::decompress(testsupport::levelfile::zlibCompress(nothing), 0).size(), 0u);
}
