/*
 * Checks the binary ghost frame format and the ghost file streams. A frame is a bone count byte,
 * then per bone a 30-byte matrix, a 16-bit id and a visible byte, then a 16-bit room index and the
 * model matrix, all little-endian. A matrix stores nine rotation entries as int16 fixed point
 * scaled by 32767, then the translation as three floats. A ghost file starts with the 32-bit
 * version 2 and holds frames back to back; reading past its end, or with no reader, gives an empty
 * frame.
 */
#include "engine/ghosting/ghostframe.h"
#include "shared/scopedenvironment.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using engine::ghosting::GhostFrame;

namespace
{
// Little-endian bytes built independently of the code under test.
class Bytes
{
public:
  // Every wider write is built from single bytes, low byte first, so the expected layout does not
  // rest on the byte order of the code under test.
  Bytes& u8(std::uint8_t v)
  {
    m_data.push_back(static_cast<char>(v));
    return *this;
  }
  Bytes& u16(std::uint16_t v)
  {
    return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8));
  }
  Bytes& i16(std::int16_t v)
  {
    return u16(static_cast<std::uint16_t>(v));
  }
  Bytes& u32(std::uint32_t v)
  {
    return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16));
  }
  Bytes& f32(float v)
  {
    return u32(std::bit_cast<std::uint32_t>(v));
  }
  // Rotation entries as raw int16 (column by column), then the translation.
  Bytes& matrix(const std::array<std::int16_t, 9>& rotation, float tx, float ty, float tz)
  {
    for(const auto entry : rotation)
      i16(entry);
    return f32(tx).f32(ty).f32(tz);
  }
  Bytes& identity()
  {
    return matrix({32767, 0, 0, 0, 32767, 0, 0, 0, 32767}, 0, 0, 0);
  }
  [[nodiscard]] const std::string& str() const
  {
    return m_data;
  }

private:
  std::string m_data;
};

std::string encode(const GhostFrame& frame)
{
  std::ostringstream out;
  frame.write(out);
  return out.str();
}

GhostFrame decode(const std::string& bytes)
{
  std::istringstream in{bytes};
  GhostFrame frame;
  frame.read(in);
  return frame;
}

// A rotation about z by a quarter turn with entries that the fixed point holds exactly, and a translation.
glm::mat4 poseMatrix(float x, float y, float z)
{
  // Column 0 is (0, 1, 0) and column 1 is (-1, 0, 0); entries of 1 and -1 store as 32767 and
  // -32767 and read back exactly.
  glm::mat4 m{0.0f};
  m[0][1] = 1.0f;
  m[1][0] = -1.0f;
  m[2][2] = 1.0f;
  m[3] = glm::vec4{x, y, z, 1.0f};
  return m;
}

GhostFrame makeFrame(std::size_t boneCount)
{
  GhostFrame frame;
  frame.roomIndex = 42;
  frame.modelMatrix = poseMatrix(1024.5f, -256.0f, 3.25f);
  // Bone i has id 100 + i and is invisible when i % 3 is 1, so frames hold both flag values.
  for(std::size_t i = 0; i < boneCount; ++i)
    frame.bones.push_back(
      {poseMatrix(static_cast<float>(i), 2.0f, -1.0f), static_cast<std::uint16_t>(100 + i), i % 3 != 1});
  return frame;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
  std::ofstream{path, std::ios::binary} << bytes;
}
} // namespace

TEST(GhostFrame, EmptyFrameIs33Bytes)
{
  // One count byte, the room index and the identity model matrix: 1 + 2 + 30 bytes.
  const auto expected = Bytes{}.u8(0).u16(0).identity().str();
  EXPECT_EQ(encode(GhostFrame{}), expected);
  EXPECT_EQ(decode(expected), GhostFrame{});
}

TEST(GhostFrame, LayoutOfBonesRoomAndModelMatrix)
{
  GhostFrame frame;
  frame.roomIndex = 0x1234;
  frame.modelMatrix = poseMatrix(1.5f, -2.0f, 8.0f);
  frame.bones.push_back({glm::mat4{1.0f}, 0xBEEF, true});

  const auto quarterTurn = std::array<std::int16_t, 9>{0, 32767, 0, -32767, 0, 0, 0, 0, 32767};
  // Bones come before the room index, and each bone writes its matrix before its id and visible
  // byte.
  const auto expected = Bytes{}.u8(1).identity().u16(0xBEEF).u8(1).u16(0x1234).matrix(quarterTurn, 1.5f, -2.0f, 8.0f);
  EXPECT_EQ(encode(frame), expected.str());
  EXPECT_EQ(decode(expected.str()), frame);
}

TEST(GhostFrame, FifteenBonesRoundTrip)
{
  const auto frame = makeFrame(15);
  const auto bytes = encode(frame);
  // One count byte, 15 bones of 33 bytes, then 32 bytes for room and model matrix: 1 + 495 + 32 =
  // 528.
  ASSERT_EQ(bytes.size(), 528u);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[0]), 15);
  EXPECT_EQ(decode(bytes), frame);
}

TEST(GhostFrame, RotationEntriesAreTruncatedFixedPoint)
{
  struct Case
  {
    float value;
    std::int16_t stored;
    float readBack;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 0.5 * 32767 is 16383.5, which truncates to 16383, so the value read back is slightly under
  // 0.5.
  const Case cases[] = {
    {1.0f, 32767, 1.0f},
    {-1.0f, -32767, -1.0f},
    {0.5f, 16383, 16383.0f / 32767.0f},
    {-0.5f, -16383, -16383.0f / 32767.0f},
    {0.0f, 0, 0.0f},
    // magnitudes above 1 wrap in 16 bits: 1.5 * 32767 = 49150.5 -> 49150 -> -16386
    {1.5f, -16386, -16386.0f / 32767.0f},
    // never undefined: NaN stores 0, values beyond 32 bits saturate before wrapping
    {nan, 0, 0.0f},
    {1e30f, -1, -1.0f / 32767.0f},
    {-1e30f, 0, 0.0f},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.value);
    glm::mat4 m{1.0f};
    m[1][2] = c.value;
    std::ostringstream out;
    engine::ghosting::writeCompressedMatrix(out, m);
    const auto bytes = out.str();
    ASSERT_EQ(bytes.size(), 30u);
    // Column 1, row 2 is the sixth rotation entry, so its int16 sits at bytes 10 and 11 of the
    // matrix.
    const auto raw = static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[10]) | (static_cast<std::uint8_t>(bytes[11]) << 8)));
    EXPECT_EQ(raw, c.stored);

    std::istringstream in{bytes};
    const auto decoded = engine::ghosting::readCompressedMatrix(in);
    EXPECT_FLOAT_EQ(decoded[1][2], c.readBack);
    // The bottom row is not stored; decoding rebuilds it as 0, 0, 0, 1.
    EXPECT_EQ(decoded[0][3], 0.0f);
    EXPECT_EQ(decoded[3][3], 1.0f);
  }
}

TEST(GhostFrame, VisibleFlagReadsNonZeroAndWritesOne)
{
  auto bytes = encode(makeFrame(1));
  // Byte 33 is the first bone's visible flag, after the count byte, its 30-byte matrix and its
  // 2-byte id.
  ASSERT_EQ(bytes[33], 1);
  bytes[33] = 2;
  const auto frame = decode(bytes);
  ASSERT_EQ(frame.bones.size(), 1u);
  EXPECT_TRUE(frame.bones[0].visible);
  EXPECT_EQ(encode(frame)[33], 1);
}

TEST(GhostFrame, MoreThan255BonesFailsWithoutWriting)
{
  std::ostringstream out;
  out << "x";
  // The bone count must fit in one byte; 256 bones throw before any byte reaches the stream, so it
  // still holds only the earlier "x".
  EXPECT_THROW(makeFrame(256).write(out), gsl_lite::narrowing_error);
  EXPECT_EQ(out.str(), "x");

  // 255 bones give the largest frame: 1 + 255 * 33 + 32 = 8448 bytes.
  EXPECT_EQ(encode(makeFrame(255)).size(), engine::ghosting::MaxEncodedFrameSize);
}

TEST(GhostStream, WriterAndReaderRoundTripFramesThenEmptyFrames)
{
  const testsupport::TemporaryFolder folder;
  const auto path = folder.path() / "LEVEL1.rec";
  const auto first = makeFrame(15);
  const auto second = makeFrame(3);
  {
    const auto writer = engine::ghosting::createGhostWriter(path);
    ASSERT_NE(writer, nullptr);
    engine::ghosting::writeFrame(*writer, first);
    engine::ghosting::writeFrame(*writer, second);
  }
  // A 4-byte version header, then the two frames of 528 and 132 bytes (1 + 3 * 33 + 32).
  EXPECT_EQ(std::filesystem::file_size(path), 4u + 528u + 132u);

  const auto reader = engine::ghosting::openGhostReader(path);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(engine::ghosting::readFrame(reader), first);
  EXPECT_EQ(engine::ghosting::readFrame(reader), second);
  // After the last frame, each further read returns an empty frame rather than failing.
  EXPECT_EQ(engine::ghosting::readFrame(reader), GhostFrame{});
  EXPECT_EQ(engine::ghosting::readFrame(reader), GhostFrame{});

  EXPECT_EQ(engine::ghosting::readFrame(nullptr), GhostFrame{});
}

TEST(GhostStream, WriterTruncatesAnExistingFile)
{
  const testsupport::TemporaryFolder folder;
  const auto path = folder.path() / "LEVEL1.rec";
  writeFile(path, std::string(1000, 'x'));
  engine::ghosting::createGhostWriter(path).reset();
  // Creating a writer replaces the 1000 old bytes with just the version header.
  EXPECT_EQ(testsupport::readTextFile(path), Bytes{}.u32(2).str());
}

TEST(GhostStream, WriterForAnUncreatableFileIsAFailedStream)
{
  const testsupport::TemporaryFolder folder;
  // The parent folder does not exist, yet a writer still comes back; the failure shows only in the
  // stream's fail state.
  const auto writer = engine::ghosting::createGhostWriter(folder.path() / "missing" / "LEVEL1.rec");
  ASSERT_NE(writer, nullptr);
  engine::ghosting::writeFrame(*writer, makeFrame(2));
  EXPECT_TRUE(writer->fail());
}

TEST(GhostStream, ReaderRequiresVersionTwo)
{
  struct Case
  {
    const char* name;
    std::string content;
    bool readable;
  };
  // The header must be exactly 2 as a little-endian 32-bit value; any other, shorter or missing
  // header gives no reader.
  const Case cases[] = {
    {"version 2, no frames", Bytes{}.u32(2).str(), true},
    {"version 1", Bytes{}.u32(1).str() + encode(GhostFrame{}), false},
    {"big-endian 2", Bytes{}.u8(0).u8(0).u8(0).u8(2).str(), false},
    {"shorter than the header", Bytes{}.u8(2).u8(0).str(), false},
    {"empty", "", false},
  };
  const testsupport::TemporaryFolder folder;
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const auto path = folder.path() / "ghost.bin";
    writeFile(path, c.content);
    const auto reader = engine::ghosting::openGhostReader(path);
    EXPECT_EQ(reader != nullptr, c.readable);
    if(reader != nullptr)
    {
      EXPECT_EQ(engine::ghosting::readFrame(reader), GhostFrame{});
    }
  }

  EXPECT_EQ(engine::ghosting::openGhostReader(folder.path() / "missing.bin"), nullptr);
  std::filesystem::create_directory(folder.path() / "folder.bin");
  EXPECT_EQ(engine::ghosting::openGhostReader(folder.path() / "folder.bin"), nullptr);
}

TEST(GhostStream, FrameCutShortLeavesUnreachedFieldsZero)
{
  const auto complete = makeFrame(15);
  const auto secondBytes = encode(makeFrame(15));
  const testsupport::TemporaryFolder folder;
  const auto path = folder.path() / "cut.bin";
  // The second frame is cut to 100 bytes: its count byte and three whole bones of 33 bytes each.
  writeFile(path, Bytes{}.u32(2).str() + encode(complete) + secondBytes.substr(0, 100));

  const auto reader = engine::ghosting::openGhostReader(path);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(engine::ghosting::readFrame(reader), complete);

  const auto cut = engine::ghosting::readFrame(reader);
  ASSERT_EQ(cut.bones.size(), 15u);
  for(std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(cut.bones[i], complete.bones[i]) << i;
  glm::mat4 zeroRotation{0.0f};
  zeroRotation[3][3] = 1.0f;
  // Bones not reached keep a zero rotation with 1 in the corner, id 0 and not visible; the room
  // and model matrix likewise read as zero.
  for(std::size_t i = 3; i < 15; ++i)
    EXPECT_EQ(cut.bones[i], (GhostFrame::BoneData{zeroRotation, 0, false})) << i;
  EXPECT_EQ(cut.roomIndex, 0);
  EXPECT_EQ(cut.modelMatrix, zeroRotation);

  EXPECT_EQ(engine::ghosting::readFrame(reader), GhostFrame{});
}
