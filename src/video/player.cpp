/*
 * Plays a video file until it ends or the caller declines a picture. The decoder is handed to the
 * audio device as a stream voice, whose refills drive the decoding. The main thread takes each
 * picture when it is due, converts it to RGB with a converter chosen by the picture's pixel
 * format, and passes it to onFrame. A StreamRemover takes the voice off the device on every way
 * out.
 */
#include "player.h"

#include "audio/device.h"
#include "audio/streamvoice.h"
#include "avdecoder.h"
#include "core/logging.h"
#include "ffmpeg/stream.h"

#include <boost/throw_exception.hpp>
#include <gsl/gsl-lite.hpp>
#include <map>
#include <stdexcept>
#include <thread>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace video
{
namespace
{
// Takes the stream out of the device however play ends.
class StreamRemover
{
public:
  // Holds a shared reference, so the voice and its decoder stay alive until removal.
  StreamRemover(audio::Device& device, gsl_lite::not_null<std::shared_ptr<audio::StreamVoice>> stream)
      : m_device{device}, m_stream{std::move(stream)}
  {
  }
  ~StreamRemover()
  {
    m_device.removeStream(m_stream);
  }
  StreamRemover(const StreamRemover&) = delete;
  StreamRemover& operator=(const StreamRemover&) = delete;

private:
  audio::Device& m_device;
  gsl_lite::not_null<std::shared_ptr<audio::StreamVoice>> m_stream;
};
} // namespace

void play(const std::filesystem::path& filename, audio::Device& device, const FrameCallback& onFrame, Clock& clock)
{
  // Checked first, so a missing file fails before any decoder is opened.
  if(!std::filesystem::is_regular_file(filename))
    BOOST_THROW_EXCEPTION(std::runtime_error{"Video file not found"});

  auto decoder = std::make_unique<AVDecoder>(filename.string(), clock);
  // Ownership of the decoder moves to the stream below; this pointer is how the loop reaches it
  // afterwards.
  auto* decoderPtr = decoder.get();
  BOOST_LOG_TRIVIAL(info) << "Playing " << filename << ", estimated duration "
                          << std::chrono::duration_cast<std::chrono::seconds>(decoder->getDuration()).count()
                          << " seconds";
  gsl_Assert(decoderPtr->videoStream->context->pix_fmt != AV_PIX_FMT_NONE);

  // A converter is built once per pixel format seen and then reused for every later picture.
  std::map<int, std::unique_ptr<Converter>> converters;

  // Each refill asks for the device frequency divided by 30 frames, a thirtieth of a second: 1470
  // at 44100 Hz.
  const auto stream = device.createStream(
    std::move(decoder), static_cast<size_t>(device.getFrequency() / 30), std::chrono::milliseconds{0});
  // Refills go on after OpenAL stopped the source, so the pictures keep coming.
  stream->setLooping(true);
  const StreamRemover remover{device, stream};

  stream->play();
  // Set once playback has started, so picture times count from the moment the sound starts.
  decoderPtr->startTime = clock.now();

  const glm::ivec2 size{decoderPtr->videoStream->context->width, decoderPtr->videoStream->context->height};
  while(!decoderPtr->isStopped())
  {
    const auto frame = decoderPtr->takeFrame();
    if(!frame.has_value())
    {
      // The sound plays on after the last picture; no need to spin meanwhile.
      std::this_thread::sleep_for(std::chrono::milliseconds{1});
      continue;
    }

    // A format not seen before creates a null entry, which the next line fills with a new
    // converter.
    auto& converter = converters[frame->frame->format];
    if(converter == nullptr)
      converter = std::make_unique<Converter>(size, frame->frame->format);
    converter->update(*frame);
    // A false return ends the loop, and the remover then takes the stream off the device.
    if(!onFrame(converter->frame))
      decoderPtr->stop();
  }
}
} // namespace video
