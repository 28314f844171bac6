// Conversion of decoded video pictures to RGB.
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <vector>

extern "C"
{
  struct SwsContext;
}

namespace ffmpeg
{
struct AVFramePtr;
}

namespace video
{
// A picture as the presenter uploads it: size.x * size.y pixels of three
// bytes (red, green, blue; sRGB), rows from the top.
struct RgbFrame
{
  glm::ivec2 size{0, 0};
  std::vector<uint8_t> pixels;
};

// Converts pictures of one size and pixel format into one RgbFrame, which is
// reused for every picture.
struct Converter
{
  glm::ivec2 size;
  SwsContext* context = nullptr;
  RgbFrame frame;

  // pixelFormat is an AVPixelFormat. Throws std::runtime_error "Failed to
  // create SWS context".
  Converter(const glm::ivec2& size, int pixelFormat);
  ~Converter();
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // The picture must have this converter's size.
  void update(const ffmpeg::AVFramePtr& videoFrame);
};
} // namespace video
