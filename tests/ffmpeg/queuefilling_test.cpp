// The loop that fills a stream source's queue: when it rewinds a looping input and when it stops.
#include "ffmpeg/queuefilling.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using audio::detail::PacketOutcome;

// An input of packets, each decoding to the given number of frames, behind a queue of a capacity in frames.
struct FakeInput
{
  std::vector<int> packets;
  std::size_t capacity = 0;
  std::size_t next = 0;
  std::size_t queued = 0;
  int reads = 0;
  int rewinds = 0;

  void fill(bool looping)
  {
    audio::detail::fillQueue([this] { return queued >= capacity || reads > 1000; },
      [this]
      {
        ++reads;
        if(next == packets.size())
          return PacketOutcome::End;
        const auto frames = packets[next++];
        if(frames < 0)
          return PacketOutcome::Error;
        queued += static_cast<std::size_t>(frames);
        return frames > 0 ? PacketOutcome::Decoded : PacketOutcome::NothingDecoded;
      },
      [this]
      {
        ++rewinds;
        next = 0;
      },
      looping);
  }
};

TEST(FillQueue, RewindsOnlyWhileThePassesDecodeSound)
{
  struct Case
  {
    std::string name;
    std::vector<int> packets;
    bool looping;
    std::size_t queued;
    int rewinds;
  };
  const std::vector<Case> cases{
    {"a looping input fills the queue across its end", {1, 0, 1}, true, 5, 2},
    {"a short input without looping stops at its end", {1, 0, 1}, false, 2, 0},
    // every packet is read, none gives sound: one pass more, then the filling ends instead of spinning
    {"a looping input that decodes to nothing", {0, 0, 0}, true, 0, 1},
    {"a looping empty input", {}, true, 0, 1},
    {"a read error ends the filling", {1, -1, 1}, true, 1, 0},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    FakeInput input{c.packets, 5};
    input.fill(c.looping);
    EXPECT_EQ(input.queued, c.queued);
    EXPECT_EQ(input.rewinds, c.rewinds);
    EXPECT_LT(input.reads, 1000);
  }
}
} // namespace
