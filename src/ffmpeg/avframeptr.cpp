/*
 * Allocates the owned frame on construction and frees it on destruction or move assignment; a move
 * hands the frame over and leaves null behind.
 */
#include "avframeptr.h"

#include <gsl/gsl-lite.hpp>
#include <utility>

extern "C"
{
#include <libavutil/frame.h>
}

namespace ffmpeg
{
AVFramePtr::AVFramePtr() : frame{av_frame_alloc()}
{
  gsl_Ensures(frame != nullptr);
}

AVFramePtr::~AVFramePtr()
{
  av_frame_free(&frame);
}

AVFramePtr::AVFramePtr(AVFramePtr&& other) noexcept : frame{std::exchange(other.frame, nullptr)}
{
}

AVFramePtr& AVFramePtr::operator=(AVFramePtr&& other) noexcept
{
  if(this != &other)
  {
    // Frees the frame this object held before it takes the other's.
    av_frame_free(&frame);
    frame = std::exchange(other.frame, nullptr);
  }
  return *this;
}
} // namespace ffmpeg
