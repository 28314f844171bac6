// Ghost frames: the player character's pose in one logic tick, its byte encoding and the ghost streams of frames.
//
// A ghost stream (".rec" and ".bin" files) is a little-endian uint32 version word, always 2, followed by frames back
// to back, tick 0 first, with no count and no terminator. One frame of n bones takes 33 * (n + 1) bytes:
//
//   uint8 n | n bone records of 33 bytes | uint16 roomIndex | 30-byte model matrix
//   bone record: 30-byte matrix | uint16 meshIndex | uint8 visible (1 or 0; non-zero reads as visible)
//
// The same frame bytes form the start of a co-op state record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <glm/mat4x4.hpp>
#include <iosfwd>
#include <memory>
#include <vector>

namespace engine::ghosting
{
// The version word that starts every ghost stream.
inline constexpr std::uint32_t GhostStreamVersion = 2;
// Encoded sizes in bytes.
inline constexpr std::size_t CompressedMatrixSize = 30;
inline constexpr std::size_t BoneRecordSize = 33;
// Per frame: the bone count byte, the room index and the model matrix.
inline constexpr std::size_t FrameOverheadSize = 1 + 2 + CompressedMatrixSize;
static_assert(FrameOverheadSize == BoneRecordSize, "a frame of n bones takes 33 * (n + 1) bytes");
// A frame holds at most this many bones (its count is one byte).
inline constexpr std::size_t MaxGhostBones = 255;
inline constexpr std::size_t MaxEncodedFrameSize = FrameOverheadSize + MaxGhostBones * BoneRecordSize;

// The 30-byte matrix form: the rotation part (columns 0..2, rows 0..2, column by column) as int16 fixed point with
// scale 32767, truncated toward zero and wrapped to 16 bits, then the translation (column 3, rows 0..2) as float32.
// Row 3 is not stored; it reads back as (0, 0, 0, 1). Rotation entries must lie in [-1, 1] to survive.
void writeCompressedMatrix(std::ostream& out, const glm::mat4& matrix);
// Reads the 30-byte form into an identity matrix; entries the stream does not reach read as 0.
[[nodiscard]] glm::mat4 readCompressedMatrix(std::istream& in);

// The pose of the player character in one logic tick. The default is the empty frame: room 0, identity model
// matrix, no bones.
struct GhostFrame
{
  struct BoneData
  {
    // Pose matrix of the bone relative to the skeleton node.
    glm::mat4 matrix{1.0f};
    // Index of the bone's mesh in the world geometry's mesh list; not checked here.
    std::uint16_t meshIndex = 0;
    bool visible = false;

    void write(std::ostream& out) const;
    // Reads one bone record; fields the stream does not reach keep their cleared values (0, not visible).
    void read(std::istream& in);

    bool operator==(const BoneData&) const = default;
  };

  // Physical id of the room the character is in.
  std::uint16_t roomIndex = 0;
  // Local matrix of the character's skeleton node (render space).
  glm::mat4 modelMatrix{1.0f};
  // One entry per mesh part of the skeleton, in the skeleton's order.
  std::vector<BoneData> bones;

  // Writes the frame in one piece. More than 255 bones throws gsl_lite::narrowing_error before anything is written.
  void write(std::ostream& out) const;
  // Reads one frame into this (default-constructed) frame. A stream that ends inside the frame leaves every field it
  // does not reach at 0 (rotation and translation entries, mesh and room indices) or not visible.
  void read(std::istream& in);

  bool operator==(const GhostFrame&) const = default;
};

// Opens path for binary output, truncating it, and writes the version word. Never null; a file that cannot be
// created gives a stream in a failed state that silently drops what is written to it.
[[nodiscard]] std::unique_ptr<std::ostream> createGhostWriter(const std::filesystem::path& path);
// Opens path for binary input and reads the version word; null when the file cannot be opened, is shorter than the
// word or holds another version. The file is one of the game's own: a link, a named pipe or anything else that is no
// regular file under its name is not read (logged), and never waited on.
[[nodiscard]] std::unique_ptr<std::istream> openGhostReader(const std::filesystem::path& path);

// frame.write(writer).
void writeFrame(std::ostream& writer, const GhostFrame& frame);
// The next frame of the stream; the empty frame when reader is null or the stream has no data left.
[[nodiscard]] GhostFrame readFrame(const std::unique_ptr<std::istream>& reader);
} // namespace engine::ghosting
