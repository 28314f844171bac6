/*
 * Turns decoded pictures of a fixed size and pixel format into packed RGB24 with libswscale,
 * writing each picture into the same RgbFrame buffer.
 */
#include "converter.h"

#include "ffmpeg/avframeptr.h"

#include <array>
#include <boost/throw_exception.hpp>
#include <gsl/gsl-lite.hpp>
#include <stdexcept>

extern "C"
{
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace video
{
namespace
{
// Point sampling, full horizontal chroma interpolation and accurate rounding. Source and target
// have the same size, so only the pixel format changes.
constexpr int ConverterFlags = SWS_POINT | SWS_FULL_CHR_H_INT | SWS_ACCURATE_RND;
static_assert(ConverterFlags == 270352);
} // namespace

Converter::Converter(const glm::ivec2& size, int pixelFormat)
    : size{size}, context{sws_getContext(size.x, size.y, static_cast<AVPixelFormat>(pixelFormat), size.x, size.y,
                    AV_PIX_FMT_RGB24, ConverterFlags, nullptr, nullptr, nullptr)}
{
  if(context == nullptr)
    BOOST_THROW_EXCEPTION(std::runtime_error{"Failed to create SWS context"});
  frame.size = size;
  // Three bytes per pixel with no row padding: 640x480 gives 921,600 bytes.
  frame.pixels.resize(static_cast<size_t>(size.x) * static_cast<size_t>(size.y) * 3);
}

Converter::~Converter()
{
  sws_freeContext(context);
}

void Converter::update(const ffmpeg::AVFramePtr& videoFrame)
{
  gsl_Expects(videoFrame.frame->width == size.x && videoFrame.frame->height == size.y);
  // RGB24 is packed into one plane, so only the first pointer and line size are used. A row is
  // exactly width * 3 bytes.
  const std::array<uint8_t*, 4> destination{frame.pixels.data(), nullptr, nullptr, nullptr};
  const std::array<int, 4> lineSizes{size.x * 3, 0, 0, 0};
  const int lines = sws_scale(
    context, videoFrame.frame->data, videoFrame.frame->linesize, 0, size.y, destination.data(), lineSizes.data());
  // sws_scale reports how many output rows it wrote; a full picture writes all of them.
  gsl_Assert(lines == size.y);
}
} // namespace video
