// An owned FFmpeg frame.
#pragma once

extern "C"
{
  struct AVFrame;
}

namespace ffmpeg
{
// Owns one AVFrame from av_frame_alloc; movable, not copyable. A moved-from
// pointer holds null.
struct AVFramePtr
{
  AVFrame* frame = nullptr;

  AVFramePtr();
  ~AVFramePtr();
  AVFramePtr(AVFramePtr&& other) noexcept;
  AVFramePtr& operator=(AVFramePtr&& other) noexcept;
  AVFramePtr(const AVFramePtr&) = delete;
  AVFramePtr& operator=(const AVFramePtr&) = delete;

  AVFrame* operator->() const noexcept
  {
    return frame;
  }
};
} // namespace ffmpeg
