// Sound streams decoded through FFmpeg from a file, from bytes in memory, or
// from a byte range of an input stream.
#pragma once

#include "abstractstreamsource.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <span>

extern "C"
{
  struct AVFormatContext;
  struct AVIOContext;
  struct AVPacket;
}

namespace audio
{
class AudioStreamDecoder;

// Demuxes the input and decodes its best sound stream; the queue of decoded
// chunks is topped up before every read, so a source is ready to play as
// soon as it is constructed.
class BasicFfmpegStreamSource : public AbstractStreamSource
{
public:
  ~BasicFfmpegStreamSource() override;

  size_t read(int16_t* buffer, size_t frameCount, bool looping) override;
  [[nodiscard]] int getChannels() const override;
  [[nodiscard]] int getSampleRate() const override;
  [[nodiscard]] std::chrono::milliseconds getPosition() const override;
  void seek(std::chrono::milliseconds position) override;
  [[nodiscard]] std::chrono::nanoseconds getDuration() const override;

protected:
  // Opens the input: a pre-allocated context (with custom I/O) or null, and
  // a URL or null. Throws std::runtime_error "Could not open source file",
  // "Could not find stream information" or the decoder's errors.
  BasicFfmpegStreamSource(AVFormatContext* fmtContext, const char* url);

private:
  struct FormatContextCloser
  {
    void operator()(AVFormatContext* context) const;
  };
  struct PacketDeleter
  {
    void operator()(AVPacket* packet) const;
  };

  void fillQueue(bool looping);

  std::unique_ptr<AVFormatContext, FormatContextCloser> m_fmtContext;
  std::unique_ptr<AudioStreamDecoder> m_decoder;
  std::unique_ptr<AVPacket, PacketDeleter> m_packet;
};

// A sound file, by path.
class FfmpegStreamSource final : public BasicFfmpegStreamSource
{
public:
  // A missing file or one that is no regular file (a named pipe, never waited on) throws core::FileError naming it.
  explicit FfmpegStreamSource(const std::filesystem::path& filename);
};

namespace detail
{
// The custom I/O context of the in-memory variants: its buffer and the
// context itself, freed after the input was closed.
class FfmpegMemoryStreamSourceScratchData
{
public:
  FfmpegMemoryStreamSourceScratchData();
  virtual ~FfmpegMemoryStreamSourceScratchData();
  FfmpegMemoryStreamSourceScratchData(const FfmpegMemoryStreamSourceScratchData&) = delete;
  FfmpegMemoryStreamSourceScratchData& operator=(const FfmpegMemoryStreamSourceScratchData&) = delete;

protected:
  using ReadCallback = int (*)(void* opaque, uint8_t* buffer, int length);
  using SeekCallback = int64_t (*)(void* opaque, int64_t offset, int whence);

  // A format context reading through read and seek with opaque as their data.
  [[nodiscard]] AVFormatContext* createFormatContext(void* opaque, ReadCallback read, SeekCallback seek);

private:
  uint8_t* m_buffer;
  AVIOContext* m_ioContext = nullptr;
};

class FfmpegMemoryStreamSourceFileData
{
public:
  explicit FfmpegMemoryStreamSourceFileData(std::span<const uint8_t> data) : m_data{data}
  {
  }
  virtual ~FfmpegMemoryStreamSourceFileData() = default;

protected:
  // The I/O callbacks; opaque is this object.
  static int ffmpegRead(void* opaque, uint8_t* buffer, int length);
  static int64_t ffmpegSeek(void* opaque, int64_t offset, int whence);

private:
  std::span<const uint8_t> m_data;
  size_t m_position = 0;
};

class FfmpegMemoryStreamSourceSubFileData
{
public:
  // Precondition start <= end.
  FfmpegMemoryStreamSourceSubFileData(std::unique_ptr<std::istream> stream, size_t start, size_t end);
  virtual ~FfmpegMemoryStreamSourceSubFileData() = default;

protected:
  static int ffmpegRead(void* opaque, uint8_t* buffer, int length);
  static int64_t ffmpegSeek(void* opaque, int64_t offset, int whence);

private:
  std::unique_ptr<std::istream> m_stream;
  size_t m_start;
  size_t m_end;
  // Relative to m_start.
  size_t m_position = 0;
};

// The new position of a seek of the custom I/O: AVSEEK_SIZE in whence asks
// for the size; SEEK_SET, SEEK_CUR and SEEK_END give a position clamped to
// 0..size. Any other whence throws std::domain_error "invalid whence value".
[[nodiscard]] int64_t seekTarget(size_t position, size_t size, int64_t offset, int whence);
} // namespace detail

// Sound from bytes held by the caller, which must outlive the source.
class FfmpegMemoryStreamSource final : private detail::FfmpegMemoryStreamSourceScratchData,
                                       private detail::FfmpegMemoryStreamSourceFileData,
                                       public BasicFfmpegStreamSource
{
public:
  explicit FfmpegMemoryStreamSource(std::span<const uint8_t> data);
};

// Sound from the bytes start..end of an input stream the source owns.
class FfmpegSubStreamStreamSource final : private detail::FfmpegMemoryStreamSourceScratchData,
                                          private detail::FfmpegMemoryStreamSourceSubFileData,
                                          public BasicFfmpegStreamSource
{
public:
  FfmpegSubStreamStreamSource(std::unique_ptr<std::istream> stream, size_t start, size_t end);
};

// Track number track of a WAD soundtrack archive: a table of 268-byte entries
// (260-byte name, u32 offset, u32 length) whose bytes are complete sound
// files. Throws core::FileError naming the file when it cannot be opened or
// is no regular file (a named pipe is never waited on), and a
// std::runtime_error naming the file when the entry cannot be read.
[[nodiscard]] std::unique_ptr<FfmpegSubStreamStreamSource> createWadStream(
  const std::filesystem::path& filename, int64_t track);
} // namespace audio
