#include "soundengine.h"

#include "bufferhandle.h"
#include "core/logging.h"
#include "ffmpeg/ffmpegstreamsource.h"
#include "util/helpers.h"
#include "voice.h"

#include <tuple>

namespace audio
{
SoundEngine::SoundEngine() : m_device{std::make_unique<Device>()}
{
}

SoundEngine::~SoundEngine()
{
  for(auto* emitter : std::unordered_set<Emitter*>{m_emitters})
  {
    dropEmitter(emitter);
    emitter->m_engine = nullptr;
  }
  for(auto* listener : m_listeners)
    listener->m_engine = nullptr;
  m_emitters.clear();
  m_listeners.clear();
  reset();
}

void SoundEngine::update()
{
  m_device->updateVoices();

  if(m_listener != nullptr)
    m_device->setListenerTransform(m_listener->getPosition(), m_listener->getFrontVector(), m_listener->getUpVector());

  for(auto& [emitter, byBuffer] : m_voices)
  {
    const auto position = emitter != nullptr ? emitter->getPosition() : glm::vec3{};
    for(auto& [bufferId, voices] : byBuffer)
    {
      std::erase_if(voices, [](const std::weak_ptr<BufferVoice>& voice) { return voice.expired(); });
      if(emitter == nullptr)
        continue;
      for(const auto& entry : voices)
        if(const auto voice = entry.lock())
          voice->setPosition(position);
    }
  }
}

void SoundEngine::setListenerGain(float gain)
{
  m_device->setListenerGain(gain);
}

gsl_lite::not_null<std::shared_ptr<BufferVoice>> SoundEngine::playBuffer(
  const std::shared_ptr<BufferHandle>& buffer, uint64_t bufferId, float pitch, float volume, Emitter* emitter)
{
  auto voice = gsl_lite::make_shared<BufferVoice>(buffer);
  voice->setPitch(pitch);
  voice->setLocalGain(volume);
  if(emitter != nullptr)
    voice->setPosition(emitter->getPosition());
  voice->play();
  m_voices[emitter][bufferId].emplace_back(voice.get());
  m_device->registerVoice(voice);
  return voice;
}

gsl_lite::not_null<std::shared_ptr<BufferVoice>> SoundEngine::playBuffer(
  const std::shared_ptr<BufferHandle>& buffer, uint64_t bufferId, float pitch, float volume, const glm::vec3& position)
{
  auto voice = playBuffer(buffer, bufferId, pitch, volume, nullptr);
  voice->setPosition(position);
  return voice;
}

SoundEngine::BufferVoices SoundEngine::getVoicesForBuffer(const Emitter* emitter, uint64_t bufferId) const
{
  BufferVoices result;
  const auto byEmitter = m_voices.find(emitter);
  if(byEmitter == m_voices.end())
    return result;
  const auto byBuffer = byEmitter->second.find(bufferId);
  if(byBuffer == byEmitter->second.end())
    return result;
  for(const auto& entry : byBuffer->second)
    if(auto voice = entry.lock())
      result.emplace_back(std::move(voice));
  return result;
}

bool SoundEngine::stopBuffer(uint64_t bufferId, const Emitter* emitter)
{
  const auto byEmitter = m_voices.find(emitter);
  if(byEmitter == m_voices.end())
    return false;
  const auto byBuffer = byEmitter->second.find(bufferId);
  if(byBuffer == byEmitter->second.end())
    return false;
  bool stopped = false;
  for(const auto& entry : byBuffer->second)
  {
    if(const auto voice = entry.lock())
    {
      voice->stop();
      stopped = true;
    }
  }
  byEmitter->second.erase(byBuffer);
  return stopped;
}

void SoundEngine::dropEmitter(const Emitter* emitter)
{
  const auto byEmitter = m_voices.find(emitter);
  if(byEmitter == m_voices.end())
    return;
  for(const auto& [bufferId, voices] : byEmitter->second)
    for(const auto& entry : voices)
      if(const auto voice = entry.lock())
        voice->stop();
  m_voices.erase(byEmitter);
}

void SoundEngine::moveEmitterVoices(const Emitter* from, const Emitter* to)
{
  auto node = m_voices.extract(from);
  if(node.empty())
    return;
  dropEmitter(to);
  node.key() = to;
  m_voices.insert(std::move(node));
}

gsl_lite::not_null<std::shared_ptr<StreamVoice>> SoundEngine::createStream(
  const std::filesystem::path& path, const std::chrono::milliseconds& initialPosition)
{
  auto source = std::make_unique<FfmpegStreamSource>(util::ensureFileExists(path));
  return m_device->createStream(std::move(source), StreamBufferSize, initialPosition);
}

void SoundEngine::setStream(
  uint64_t slot, const gsl_lite::not_null<std::shared_ptr<StreamVoice>>& stream, const std::filesystem::path& path)
{
  m_slots.erase(slot);
  m_slots.emplace(slot, Slot{stream.get(), path});
}

std::shared_ptr<StreamVoice> SoundEngine::tryGetStream(uint64_t slot) const
{
  const auto it = m_slots.find(slot);
  return it != m_slots.end() ? it->second.stream.lock() : nullptr;
}

void SoundEngine::freeSlot(uint64_t slot)
{
  m_slots.erase(slot);
}

void SoundEngine::loopSlotStreams()
{
  for(const auto& [slot, entry] : m_slots)
    if(const auto stream = entry.stream.lock(); stream != nullptr)
      stream->setLooping(true);
}

void SoundEngine::requireStreamFile(const std::filesystem::path& path)
{
  std::ignore = util::ensureFileExists(path);
}

void SoundEngine::removeSlotStreams()
{
  for(const auto& [slot, entry] : m_slots)
    m_device->removeStream(entry.stream);
  m_slots.clear();
}

std::vector<std::pair<uint64_t, std::shared_ptr<StreamVoice>>> SoundEngine::pruneSlots()
{
  std::vector<std::pair<uint64_t, std::shared_ptr<StreamVoice>>> live;
  std::erase_if(m_slots,
    [&live](const auto& entry)
    {
      auto stream = entry.second.stream.lock();
      if(stream == nullptr || stream->isStopped())
        return true;
      live.emplace_back(entry.first, std::move(stream));
      return false;
    });
  return live;
}

void SoundEngine::reset()
{
  BOOST_LOG_TRIVIAL(debug) << "Resetting sound engine";
  removeSlotStreams();
  m_device->reset();
  m_voices.clear();
  m_listener = nullptr;
  m_emitters.clear();
  m_listeners.clear();
}
} // namespace audio
